/*
 * Builds a small fixed-size dialog with the application icon beside one version line and a single
 * OK button that accepts it. versionLine() joins the title text, a space, the version prefix text
 * and the build's QVX_VERSION string. The constructor puts that line in a label named
 * "versionLine", so it can be found by object name.
 */
#include "wizard/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "wizard/app_art.h"
#include "wizard/page_style.h"
#include "wizard/wizard_texts.h"

namespace qvx {

QString CAboutDlg::versionLine() {
    return QString::fromUtf8(texts::kAppTitle) + QLatin1Char(' ') +
           QString::fromUtf8(texts::kVersionPrefix) + QStringLiteral(QVX_VERSION);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    // The title reuses the About menu item's text with every "..." removed, so the menu entry and
    // the title share one string.
    setWindowTitle(QString::fromUtf8(texts::kAboutMenuItem).remove(QStringLiteral("...")));
    usePageBackground(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(48, 48));
    auto* version = new QLabel(versionLine(), this);
    version->setObjectName(QStringLiteral("versionLine"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QString::fromUtf8(texts::kOk), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it and it
    // follows the length of the version line.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace qvx
