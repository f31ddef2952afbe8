// Answers the wizard's questions from a script and records what it showed, so a test walks the
// wizard without a dialog ever opening.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

#include "wizard/user_prompts.h"

namespace qvx::test {

class ScriptedPrompts final : public UserPrompts {
  public:
    void message(QWidget*, const QString& text) override { messages.push_back(text); }
    // Kept with the messages too, in the order shown.
    void inform(QWidget* parent, const QString& text) override {
        informed.push_back(text);
        message(parent, text);
    }
    bool ask(QWidget*, const QString& question) override {
        questions.push_back(question);
        return answerYes;
    }
    QString chooseFolder(QWidget*, const QString& title, const QString&) override {
        folderTitles.push_back(title);
        return folderToChoose;
    }
    QString chooseDiskImage(QWidget*) override { return imageToChoose; }
    void destinationNotice(QWidget*) override {
        ++destinationNotices;
        // A real notice runs an event loop of its own until the user closes it.
        if (whileDestinationNoticeIsOpen) {
            whileDestinationNoticeIsOpen();
        }
    }
    void completionNotice(QWidget*, const QString& unreadableNote) override {
        ++completionNotices;
        completionNotes.push_back(unreadableNote);
    }
    void aboutBox(QWidget*) override { ++aboutBoxes; }

    // The messages shown since the last call, emptied.
    QStringList takeMessages() { return std::exchange(messages, {}); }

    // Whether the desktop takes what is handed to it.
    bool desktopOpens = true;
    bool answerYes = false;
    QString folderToChoose;
    QString imageToChoose;
    // Runs inside destinationNotice(), as the events a real notice handles would.
    std::function<void()> whileDestinationNoticeIsOpen;

    QStringList messages;
    QStringList informed;  // the messages without a warning sign
    QStringList questions;
    QStringList folderTitles;
    int destinationNotices = 0;
    int completionNotices = 0;
    QStringList completionNotes;  // what each completion notice said of unreadable sectors
    int aboutBoxes = 0;
    std::vector<QUrl> opened;       // handed to the desktop, taken or not
    std::vector<QUrl> failedOpens;  // told to the user as not opened

  protected:
    bool handOver(const QUrl& url) override {
        opened.push_back(url);
        return desktopOpens;
    }
    void openFailed(const QUrl& url) override {
        failedOpens.push_back(url);
        messages.push_back(openFailedText(url));
    }
};

}  // namespace qvx::test
