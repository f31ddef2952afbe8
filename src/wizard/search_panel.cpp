/*
 * Builds the search page's widgets and switches them between a running search and its end. During
 * a search, the progress bar, its two labels and Stop are shown. At the end they hide, Open
 * Containing Folder appears and the picture counter gains a per-type breakdown. The counter
 * follows the gallery model's row inserts and resets. Texts and progress from the engine go
 * through the shared search-text helpers.
 */
#include "wizard/search_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "controls/text_progress_ctrl.h"
#include "controls/thumbnail_model.h"
#include "controls/thumbs_list_ctrl.h"
#include "wizard/search_text_labels.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

constexpr const char* kPicturesFound = "Pictures Found";

// "12", or with the types: "12 (8 jpg, 4 png)", the types in alphabetical order.
QString pictureCountText(const ThumbnailModel& gallery, bool perType) {
    // The total always comes first. The breakdown is skipped for an empty gallery, so the label
    // reads "0", not "0 ()".
    QString text = QString::number(gallery.count());
    if (!perType || gallery.count() == 0) {
        return text;
    }
    QMap<QString, int> byType;
    for (int row = 0; row < gallery.count(); ++row) {
        const QString& extension = gallery.item(row).extension;
        // A leading dot is dropped, so ".jpg" and "jpg" count as one type. QMap keeps its keys
        // sorted, which gives the alphabetical order. For example, ".jpg" twice and "png" once
        // give "3 (2 jpg, 1 png)".
        ++byType[extension.startsWith('.') ? extension.mid(1) : extension];
    }
    QStringList parts;
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        parts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    }
    return text + QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
}

}  // namespace

SearchPanel::SearchPanel(QWidget* parent)
    : QWidget(parent),
      progress_(new CTextProgressCtrl(this)),
      progressLabel_(new QLabel(this)),
      searchModeLabel_(new QLabel(this)),
      directories_(new QLabel(QStringLiteral("0"), this)),
      bootSectors_(new QLabel(QStringLiteral("0"), this)),
      pictures_(new QLabel(QStringLiteral("0"), this)),
      gallery_(new CThumbsListCtrl(this)),
      stop_(new QPushButton(QString::fromUtf8(texts::kStopSearch), this)),
      openFolder_(new QPushButton(QString::fromUtf8(texts::kOpenContainingFolder), this)) {
    // A percent scale: showProgress passes its percent straight to setPos.
    progress_->setRange(0, 100);
    progress_->setMinimumHeight(22);

    // The count per type grows with the types found: it wraps rather than widen the page, and
    // the other counters stay on its first line.
    pictures_->setWordWrap(true);
    auto* counters = new QHBoxLayout;
    // Each counter is a caption ending in " :" followed by its value. Only the pictures counter
    // gets stretch 1, so it takes the spare width before it wraps.
    const auto addCounter = [&](const char* caption, QLabel* value, int stretch) {
        counters->addWidget(new QLabel(QString::fromUtf8(caption) + " :", this), 0, Qt::AlignTop);
        counters->addWidget(value, stretch, Qt::AlignTop);
    };
    addCounter(texts::kDirectoriesFound, directories_, 0);
    counters->addSpacing(24);
    addCounter(texts::kBootSectorsFound, bootSectors_, 0);
    counters->addSpacing(24);
    addCounter(kPicturesFound, pictures_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(stop_);
    buttons->addWidget(openFolder_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progressLabel_);
    layout->addWidget(progress_);
    layout->addWidget(searchModeLabel_);
    layout->addLayout(counters);
    layout->addWidget(gallery_, 1);
    layout->addLayout(buttons);
    // Hidden until a search ends. endSearch shows it, and beginSearch and leave hide it again.
    openFolder_->hide();

    // The directory and boot sector counters never move in a picture search: this one does.
    const ThumbnailModel* thumbnails = gallery_->thumbnails();
    // Any inserted rows or model reset redraw the count without types, replacing the breakdown
    // that endSearch showed.
    connect(thumbnails, &QAbstractItemModel::rowsInserted, this,
            [this] { showPictureCount(false); });
    connect(thumbnails, &QAbstractItemModel::modelReset, this, [this] { showPictureCount(false); });
}

void SearchPanel::showPictureCount(bool perType) {
    pictures_->setText(pictureCountText(*gallery_->thumbnails(), perType));
}

void SearchPanel::beginSearch() {
    gallery_->clear();
    gallery_->show();
    progress_->setPos(0);
    progress_->setText(QString());
    progressLabel_->clear();
    searchModeLabel_->clear();
    // The directory and boot sector counters are reset by hand. The picture counter follows the
    // gallery model instead.
    directories_->setText(QStringLiteral("0"));
    bootSectors_->setText(QStringLiteral("0"));
    // The casts give the initializer list a single element type, since the four widgets are of
    // different classes.
    for (QWidget* shown : {static_cast<QWidget*>(progress_), static_cast<QWidget*>(progressLabel_),
                           static_cast<QWidget*>(searchModeLabel_), static_cast<QWidget*>(stop_)}) {
        shown->show();
    }
    // Enabled again here because stop() disables it when clicked.
    stop_->setEnabled(true);
    openFolder_->hide();
}

void SearchPanel::endSearch() {
    progressLabel_->clear();
    for (QWidget* hidden :
         {static_cast<QWidget*>(progress_), static_cast<QWidget*>(progressLabel_),
          static_cast<QWidget*>(searchModeLabel_), static_cast<QWidget*>(stop_)}) {
        hidden->hide();
    }
    openFolder_->show();
    // The per-type breakdown appears only here, after the search has stopped adding to the
    // gallery.
    showPictureCount(true);
}

void SearchPanel::leave() {
    openFolder_->hide();
    // The progress widgets stay hidden from endSearch. Only the folder button and the gallery
    // change here.
    gallery_->clear();
}

void SearchPanel::showText(TextField field, const QString& text) {
    // This page sets all four labels, so every field except the status line finds a label.
    showSearchText({progressLabel_, searchModeLabel_, directories_, bootSectors_}, field, text);
}

void SearchPanel::showProgress(int percent, const QString& barText) {
    showSearchProgress(*progress_, percent, barText);
}

}  // namespace qvx
