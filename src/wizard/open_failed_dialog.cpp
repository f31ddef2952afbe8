/*
 * Builds the dialog shown when opening failed: a warning icon and a selectable message, an
 * optional list of applications with Open With, and Copy Path. Open With, or activating a row,
 * starts the chosen application detached on the path through commandFor. A successful start
 * accepts the dialog, and a failed one warns and keeps it open. Copy Path puts the path on the
 * clipboard and accepts; Close rejects.
 */
#include "wizard/open_failed_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

#include "wizard/wizard_texts.h"

namespace qvx {

namespace {

constexpr int kMessageWidthInCharacters = 60;
constexpr int kMostRowsShown = 8;

}  // namespace

OpenFailedDialog::OpenFailedDialog(const QString& text, const QString& path,
                                   std::vector<DesktopApplication> applications, QWidget* parent)
    : QDialog(parent),
      path_(path),
      applications_(std::move(applications)),
      copyPath_(new QPushButton(QStringLiteral("&Copy Path"), this)) {
    setWindowTitle(QString::fromUtf8(texts::kAppTitle));
    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize));
    auto* message = new QLabel(text, this);
    message->setWordWrap(true);
    // Wide enough that a usual path stays on one line; a longer one wraps.
    message->setMinimumWidth(message->fontMetrics().averageCharWidth() * kMessageWidthInCharacters);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(message, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    if (!applications_.empty()) {
        layout->addWidget(new QLabel(QStringLiteral("Applications for this type of file:"), this));
        list_ = new QListWidget(this);
        for (const DesktopApplication& application : applications_) {
            list_->addItem(application.name);
        }
        // The first application is preselected, so Open With works without a click in the list.
        list_->setCurrentRow(0);
        // As tall as its rows, up to a few; more scroll.
        list_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        // The height is capped at eight rows plus both frame edges. With 20-pixel rows and a
        // 1-pixel frame that is 20*8+2 = 162 pixels, and a ninth row makes the list scroll.
        list_->setMaximumHeight(list_->sizeHintForRow(0) * kMostRowsShown +
                                2 * list_->frameWidth());
        layout->addWidget(list_);
        openWith_ = buttons->addButton(QStringLiteral("&Open With"), QDialogButtonBox::ActionRole);
        openWith_->setDefault(true);
        connect(openWith_, &QPushButton::clicked, this, &OpenFailedDialog::openWithChosen);
        connect(list_, &QListWidget::itemActivated, this, &OpenFailedDialog::openWithChosen);
    } else {
        // Without a list there is no Open With button, so Copy Path becomes the default.
        copyPath_->setDefault(true);
    }
    buttons->addButton(copyPath_, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(copyPath_, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(path_);
        accept();
    });
}

void OpenFailedDialog::openWithChosen() {
    const int row = list_->currentRow();
    // With no current row, the call does nothing.
    if (row < 0) {
        return;
    }
    const DesktopApplication& application = applications_[static_cast<std::size_t>(row)];
    const QStringList command = commandFor(application.exec, path_);
    // An empty command or a failed start falls through to the warning, and the dialog stays open
    // for another choice.
    if (!command.isEmpty() && QProcess::startDetached(command.front(), command.mid(1))) {
        accept();
        return;
    }
    QMessageBox::warning(this, QString::fromUtf8(texts::kAppTitle),
                         QStringLiteral("%1 could not be started.").arg(application.name));
}

}  // namespace qvx
