// Everything the wizard asks of the user or of the desktop, behind one interface: message
// boxes, questions, folder and file choosers, the modal notices, and handing a file or folder
// to the desktop. The window calls nothing else for these, so a test (or a scripted run) can
// answer every question and see every message without a dialog ever opening.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace qvx {

class UserPrompts {
  public:
    virtual ~UserPrompts() = default;

    // A message box with the application title as caption and an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // The same for news of work that went as asked (a saving with nothing lost): no warning
    // sign on it. Shown as a message unless the prompts tell the two apart.
    virtual void inform(QWidget* parent, const QString& text) { message(parent, text); }
    // A Yes/No question with the question icon; No is the default. True for Yes.
    virtual bool ask(QWidget* parent, const QString& question) = 0;
    // A folder, or empty when the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title,
                                 const QString& startFolder) = 0;
    // A disk image file, or empty when the user cancelled.
    virtual QString chooseDiskImage(QWidget* parent) = 0;
    // The modal notices: the one shown before the destination is chosen, the one that ends
    // every search (with how many sectors could not be read, when any), and the About box.
    virtual void destinationNotice(QWidget* parent) = 0;
    virtual void completionNotice(QWidget* parent, const QString& unreadableNote) = 0;
    virtual void aboutBox(QWidget* parent) = 0;
    // Hands a file, folder or web page to the desktop's default application. A desktop without
    // a handler for it answers nothing the user would see (a line on stderr at most): then a
    // message says it could not be opened, with the path, and offers to copy the path and,
    // for a file, the installed applications that declare its type.
    void open(const QUrl& url) {
        if (!handOver(url)) {
            openFailed(url);
        }
    }

  protected:
    // False when the desktop took no application for `url`.
    virtual bool handOver(const QUrl& url) = 0;
    virtual void openFailed(const QUrl& url) = 0;
};

// "Could not open ...": the sentence of the failed-open message.
QString openFailedText(const QUrl& url);

// The real dialogs and the desktop (xdg-open).
class DesktopPrompts final : public UserPrompts {
  public:
    void message(QWidget* parent, const QString& text) override;
    void inform(QWidget* parent, const QString& text) override;
    bool ask(QWidget* parent, const QString& question) override;
    QString chooseFolder(QWidget* parent, const QString& title,
                         const QString& startFolder) override;
    QString chooseDiskImage(QWidget* parent) override;
    void destinationNotice(QWidget* parent) override;
    void completionNotice(QWidget* parent, const QString& unreadableNote) override;
    void aboutBox(QWidget* parent) override;

  protected:
    bool handOver(const QUrl& url) override;
    void openFailed(const QUrl& url) override;
};

}  // namespace qvx
