/*
 * Lays out the path field and a narrow "..." button in a row with no margins. The button calls the
 * folder chooser, a native folder dialog unless replaced, starting at the field's text. The edit's
 * textChanged is relayed as pathChanged, so both typing and setPath announce the new path.
 */
#include "controls/get_folder_control.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qvx {

namespace {

QString askForFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

}  // namespace

// The chooser starts as the real dialog; setFolderChooser can replace it before browse is called.
CGetFolderControl::CGetFolderControl(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      button_(new QPushButton(QStringLiteral("..."), this)),
      chooser_(askForFolder) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    // The button is as wide as its "..." text plus 16 pixels, while the field takes all the
    // remaining width through its stretch of 1.
    button_->setFixedWidth(button_->fontMetrics().horizontalAdvance(button_->text()) + 16);
    // Focusing the control puts the cursor into the field.
    setFocusProxy(edit_);

    connect(button_, &QPushButton::clicked, this, &CGetFolderControl::browse);
    connect(edit_, &QLineEdit::textChanged, this, &CGetFolderControl::pathChanged);
}

QString CGetFolderControl::path() const {
    return edit_->text();
}

void CGetFolderControl::setPath(const QString& path) {
    edit_->setText(path);
}

// A chosen path is converted to native separators before it goes into the field, which also emits
// pathChanged; an empty answer from a cancel changes nothing.
void CGetFolderControl::browse() {
    const QString chosen = chooser_(this, title_, path());
    if (!chosen.isEmpty()) {
        setPath(QDir::toNativeSeparators(chosen));
    }
}

}  // namespace qvx
