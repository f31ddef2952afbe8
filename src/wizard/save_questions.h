// Who answers what a save of found files asks while it writes: a name taken in the destination
// and a file that could not be written. The save runs on a worker and waits for the answer;
// the question is put on the window's thread without an event loop of its own, so nothing
// else the window does runs inside it. A test answers from a script instead of the dialogs.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "results/save_answers.h"

class QWidget;

namespace qvx {

class SaveQuestionAsker {
  public:
    virtual ~SaveQuestionAsker() = default;

    // Each shows its question and returns at once; `answer` is called once, on the window's
    // thread, when the user has answered.
    virtual void askReplace(QWidget* parent, const ReplaceQuestion& question,
                            std::function<void(ReplaceReply)> answer) = 0;
    virtual void askWriteError(QWidget* parent, const QString& file, const QString& error,
                               std::function<void(WriteErrorChoice)> answer) = 0;
};

// The dialogs "Replace File Confirmation" and "Error Writing Destination".
class DialogSaveQuestions final : public SaveQuestionAsker {
  public:
    void askReplace(QWidget* parent, const ReplaceQuestion& question,
                    std::function<void(ReplaceReply)> answer) override;
    void askWriteError(QWidget* parent, const QString& file, const QString& error,
                       std::function<void(WriteErrorChoice)> answer) override;
};

// From a worker: has `ask` run on `context`'s thread and waits for the answer it is given.
// A stop while waiting gives `ifStopped` (the question, not yet shown, is then not shown at
// all). `context` must outlive the wait: its owner joins the worker before it goes.
template <typename Answer>
Answer askOnWindowThread(QObject* context, const std::stop_token& stop, Answer ifStopped,
                         std::function<void(std::function<void(Answer)>)> ask) {
    struct Pending {
        std::mutex mutex;
        std::condition_variable_any answered;
        std::optional<Answer> answer;
    };
    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        context,
        [pending, stop, ask = std::move(ask)] {
            if (stop.stop_requested()) {
                return;
            }
            ask([pending](Answer answer) {
                {
                    std::lock_guard lock(pending->mutex);
                    if (pending->answer) {
                        return;
                    }
                    pending->answer.emplace(std::move(answer));
                }
                pending->answered.notify_all();
            });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    std::stop_token waitStop = stop;
    if (!pending->answered.wait(lock, waitStop, [&] { return pending->answer.has_value(); })) {
        return ifStopped;
    }
    return std::move(*pending->answer);
}

}  // namespace qvx
