// The dialogs a save of found files shows: "Calculating Number of Files..." while the marked
// files are counted, "Replace File Confirmation" for a name that is taken in the destination,
// and "Error Writing Destination" for a file that could not be written. Each is shown with
// open() (modal to the window, no event loop of its own) and tells its answer by `finished`.
#pragma once

#include <QDialog>

#include "results/save_answers.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvx {

// The running count of the marked files, and "Stop " that ends the counting.
class CountingFilesDialog : public QDialog {
    Q_OBJECT

  public:
    explicit CountingFilesDialog(QWidget* parent);

    // "Total Files :" and the count, shown from the first count on.
    void showCount(qulonglong counted);

    QPushButton* stopButton() const { return stop_; }
    QLabel* countField() const { return count_; }

  private:
    QLabel* totalLabel_;
    QLabel* count_;
    QPushButton* stop_;
};

// Overwrite (the default), Rename (to the name in "New File Name", a free name to start with),
// Skip (also Esc and closing the dialog) or Cancel, for this file or, with "Apply the answer
// to all the files", for every later one.
class ReplaceFileDialog : public QDialog {
    Q_OBJECT

  public:
    ReplaceFileDialog(const ReplaceQuestion& question, QWidget* parent);

    // What the user answered; Skip until a button was pressed.
    ReplaceReply reply() const;

    QLineEdit* existingName() const { return existing_; }
    QLineEdit* newName() const { return newName_; }
    QCheckBox* applyToAll() const { return applyToAll_; }
    QPushButton* overwriteButton() const { return overwrite_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    QLineEdit* existing_;
    QLineEdit* newName_;
    QCheckBox* applyToAll_;
    QPushButton* overwrite_;
    QPushButton* rename_;
    QPushButton* skip_;
    QPushButton* cancel_;
    ReplaceChoice choice_ = ReplaceChoice::Skip;
};

// Abort (the default), Skip (also Esc) or Skip All, for a file that could not be written; the
// file and why are said above the buttons.
class WriteErrorDialog : public QDialog {
    Q_OBJECT

  public:
    WriteErrorDialog(const QString& file, const QString& error, QWidget* parent);

    WriteErrorChoice choice() const { return choice_; }

    QLabel* text() const { return text_; }
    QPushButton* abortButton() const { return abort_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* skipAllButton() const { return skipAll_; }

  private:
    QLabel* text_;
    QPushButton* abort_;
    QPushButton* skip_;
    QPushButton* skipAll_;
    WriteErrorChoice choice_ = WriteErrorChoice::Abort;
};

}  // namespace qvx
