/*
 * Shows a frameless, application-modal notice naming the file being opened, centred over the given
 * window. It shows itself as soon as it is built and is deleted once it is closed.
 */
#include "wizard/opening_file_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "wizard/file_system_texts.h"
#include "wizard/page_style.h"

namespace qvx {

OpeningFileWindow::OpeningFileWindow(const QString& fileName, QWidget* window)
    : QWidget(window, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    usePageBackground(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(new QLabel(QString::fromUtf8(texts::kOpeningFile) + fileName, this));
    layout->addWidget(new QLabel(QString::fromUtf8(texts::kPleaseWaitOpening), this));
    adjustSize();
    if (window != nullptr) {
        // adjustSize() runs first so that rect() has the final size; subtracting its centre from
        // the parent's global centre lines the two centres up.
        move(window->mapToGlobal(window->rect().center()) - rect().center());
    }
    show();
}

}  // namespace qvx
