/*
 * Builds and drives the progress lines a file-system search shows: a grid holding the line above
 * the bar, the bar itself, the procedure caption with its counter and the stop button, plus an
 * optional row for the boot-sector counter. begin() resets the widgets and shows them, and end()
 * hides only the bar, its line and the button. showText() and showProgress() pass the worker's
 * texts and percentages on to shared helpers.
 */
#include "wizard/file_search_progress.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <initializer_list>

#include "controls/text_progress_ctrl.h"
#include "wizard/search_text_labels.h"
#include "wizard/ui_text.h"
#include "wizard/wizard_texts.h"

namespace qvx {

FileSearchProgress::FileSearchProgress(bool bootSectors, QWidget* parent)
    : QWidget(parent),
      progress_(new CTextProgressCtrl(this)),
      progressLabel_(new QLabel(this)),
      searchModeLabel_(new QLabel(this)),
      counter_(new QLabel(QStringLiteral("0"), this)),
      bootSectors_(bootSectors ? new QLabel(QStringLiteral("0"), this) : nullptr),
      stop_(new QPushButton(textOf(texts::kStopSearch), this)) {
    progress_->setRange(0, 100);
    progress_->setMinimumHeight(22);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progressLabel_, 0, 0, 1, 3);
    layout->addWidget(progress_, 1, 0, 1, 3);
    layout->addWidget(searchModeLabel_, 2, 0);
    layout->addWidget(counter_, 2, 1);
    layout->addWidget(stop_, 2, 2);
    if (bootSectors_ != nullptr) {
        layout->addWidget(new QLabel(textOf(texts::kBootSectorsFound), this), 3, 0);
        layout->addWidget(bootSectors_, 3, 1);
    }
    // Only the counter column stretches, so the stop button keeps its size at the right edge.
    layout->setColumnStretch(1, 1);
}

void FileSearchProgress::begin() {
    progress_->setPos(0);
    progress_->setText(QString());
    progressLabel_->clear();
    searchModeLabel_->clear();
    // Counters restart at "0" for each new search, and the null check skips a missing boot-sector
    // counter.
    for (QLabel* count : {counter_, bootSectors_}) {
        if (count != nullptr) {
            count->setText(QStringLiteral("0"));
        }
    }
    // These widgets are shown again after end() hid some of them. The boot-sector row is never
    // hidden, so it needs no show.
    for (QWidget* widget : std::initializer_list<QWidget*>{progress_, progressLabel_,
                                                           searchModeLabel_, counter_, stop_}) {
        widget->show();
    }
    // A stop request in the previous search may have disabled the button.
    stop_->setEnabled(true);
}

void FileSearchProgress::end() {
    // Captions and counters stay visible, so the final counts can still be read after the search.
    for (QWidget* widget : std::initializer_list<QWidget*>{progress_, progressLabel_, stop_}) {
        widget->hide();
    }
}

void FileSearchProgress::showText(TextField field, const QString& text) {
    showSearchText({progressLabel_, searchModeLabel_, counter_, bootSectors_}, field, text);
}

void FileSearchProgress::showProgress(int percent, const QString& barText) {
    showSearchProgress(*progress_, percent, barText);
}

}  // namespace qvx
