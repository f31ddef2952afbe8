/*
 * Puts each save question up as a window-modal dialog and returns at once. When the dialog
 * finishes, its finished signal hands the user's answer to the callback on the window's thread.
 */
#include "wizard/save_questions.h"

#include "wizard/save_question_dialogs.h"

namespace qvx {

void DialogSaveQuestions::askReplace(QWidget* parent, const ReplaceQuestion& question,
                                     std::function<void(ReplaceReply)> answer) {
    auto* dialog = new ReplaceFileDialog(question, parent);
    // The dialog is the connection's context, so the answer is read from the dialog itself when it
    // finishes, however it was closed.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, answer = std::move(answer)] { answer(dialog->reply()); });
    dialog->open();
}

void DialogSaveQuestions::askWriteError(QWidget* parent, const QString& file, const QString& error,
                                        std::function<void(WriteErrorChoice)> answer) {
    auto* dialog = new WriteErrorDialog(file, error, parent);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, answer = std::move(answer)] { answer(dialog->choice()); });
    dialog->open();
}

}  // namespace qvx
