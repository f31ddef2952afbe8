#include "wizard/user_prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "wizard/about_box.h"
#include "wizard/notices.h"
#include "wizard/wizard_texts.h"

namespace qvx {

void DesktopPrompts::message(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromUtf8(texts::kAppTitle), text);
}

bool DesktopPrompts::ask(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QString::fromUtf8(texts::kAppTitle), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString DesktopPrompts::chooseFolder(QWidget* parent, const QString& title,
                                     const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

QString DesktopPrompts::chooseDiskImage(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QString::fromUtf8(texts::kOpenDiskImage).remove(QStringLiteral("...")), QString(),
        QStringLiteral("All files (*)"));
}

void DesktopPrompts::destinationNotice(QWidget* parent) {
    CDestinationNotice(parent).exec();
}

void DesktopPrompts::completionNotice(QWidget* parent, const QString& unreadableNote) {
    CMsgStand(parent, unreadableNote).exec();
}

void DesktopPrompts::aboutBox(QWidget* parent) {
    CAboutDlg(parent).exec();
}

void DesktopPrompts::open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

}  // namespace qvx
