// Answers the questions of a save of found files from a script, a turn of the event loop
// later as a dialog would, and records what was asked.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

#include "wizard/save_questions.h"

namespace qvx::test {

class ScriptedSaveQuestions final : public SaveQuestionAsker {
  public:
    void askReplace(QWidget*, const ReplaceQuestion& question,
                    std::function<void(ReplaceReply)> answer) override {
        replaceAsked.push_back(question);
        ReplaceReply reply{ReplaceChoice::Cancel, {}, false};
        if (!replaceReplies.empty()) {
            reply = replaceReplies.front();
            replaceReplies.pop_front();
        }
        QTimer::singleShot(0, [answer = std::move(answer), reply] { answer(reply); });
    }
    void askWriteError(QWidget*, const QString& file, const QString& error,
                       std::function<void(WriteErrorChoice)> answer) override {
        writeErrorsAsked << file;
        writeErrorTexts << error;
        WriteErrorChoice choice = WriteErrorChoice::Abort;
        if (!writeErrorReplies.empty()) {
            choice = writeErrorReplies.front();
            writeErrorReplies.pop_front();
        }
        QTimer::singleShot(0, [answer = std::move(answer), choice] { answer(choice); });
    }

    // Taken one per question; when empty, Cancel and Abort.
    std::deque<ReplaceReply> replaceReplies;
    std::deque<WriteErrorChoice> writeErrorReplies;

    std::vector<ReplaceQuestion> replaceAsked;
    QStringList writeErrorsAsked;
    QStringList writeErrorTexts;
};

}  // namespace qvx::test
