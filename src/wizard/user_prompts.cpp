/*
 * Puts real Qt dialogs and the desktop behind the prompts: message boxes captioned with the
 * application title, file and folder choosers, the modal notice dialogs, and QDesktopServices for
 * URLs. When the desktop opens nothing for a URL, a dialog shows its path and, for a local file,
 * the applications found for its MIME type.
 */
#include "wizard/user_prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>

#include <utility>
#include <vector>

#include "wizard/about_box.h"
#include "wizard/desktop_applications.h"
#include "wizard/notices.h"
#include "wizard/open_failed_dialog.h"
#include "wizard/wizard_texts.h"

namespace qvx {

void DesktopPrompts::message(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromUtf8(texts::kAppTitle), text);
}

void DesktopPrompts::inform(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QString::fromUtf8(texts::kAppTitle), text);
}

// True only when the box returns Yes; No is the preselected button.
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
    // The caption is kOpenDiskImage with its "..." removed, so "Open Disk Image"; the filter lets
    // any file be chosen.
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

QString openFailedText(const QUrl& url) {
    // A local file is shown by its plain path, anything else by the whole URL text.
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    return QStringLiteral(
               "The desktop has no application set up to open:\n%1\n\nIts path can be "
               "copied and opened by hand.")
        .arg(where);
}

bool DesktopPrompts::handOver(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void DesktopPrompts::openFailed(const QUrl& url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    std::vector<DesktopApplication> applications;
    // Only a local file gets a MIME lookup (its type name plus aliases); for a web URL the dialog
    // lists no applications.
    if (url.isLocalFile()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        applications =
            applicationsFor(QStringList{type.name()} + type.aliases(), desktopDataFolders());
    }
    // Parented to the active window, since openFailed receives no parent widget.
    OpenFailedDialog(openFailedText(url), path, std::move(applications),
                     QApplication::activeWindow())
        .exec();
}

}  // namespace qvx
