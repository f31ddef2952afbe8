/*
 * Builds the save step's dialogs: one that counts files and ends through Stop, and two that ask
 * what to do with a file. In the two question dialogs, each answer button stores its choice in
 * choice_ through answerButton and then accepts the dialog. The stored choice therefore names the
 * button that closed it. Every dialog has the page background and is deleted when closed.
 */
#include "wizard/save_question_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "wizard/file_system_texts.h"
#include "wizard/page_style.h"
#include "wizard/ui_text.h"

namespace qvx {
namespace {

void setUp(QDialog* dialog, const char* title) {
    dialog->setWindowTitle(textOf(title));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    usePageBackground(dialog);
}

// A button that ends the dialog with `choice` kept by `keep`.
template <typename Choice, typename Keep>
QPushButton* answerButton(QDialog* dialog, const char* text, Choice choice, Keep keep) {
    auto* button = new QPushButton(textOf(text), dialog);
    // keep runs before done(), so the choice is already stored when the dialog ends as Accepted.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, choice, keep] {
        keep(choice);
        dialog->done(QDialog::Accepted);
    });
    return button;
}

}  // namespace

CountingFilesDialog::CountingFilesDialog(QWidget* parent)
    : QDialog(parent),
      totalLabel_(new QLabel(textOf(texts::kTotalFiles), this)),
      count_(new QLabel(this)),
      stop_(new QPushButton(textOf(texts::kStopCounting), this)) {
    setUp(this, texts::kCountingTitle);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(textOf(texts::kCountingText), this));
    auto* total = new QHBoxLayout;
    total->addWidget(totalLabel_);
    total->addWidget(count_, 1);
    layout->addLayout(total);
    layout->addWidget(stop_, 0, Qt::AlignHCenter);
    // The total row stays hidden until the first showCount(), so at first the dialog shows only
    // its text and Stop.
    totalLabel_->hide();
    count_->hide();
    stop_->setDefault(true);
    connect(stop_, &QPushButton::clicked, this, &QDialog::reject);
}

void CountingFilesDialog::showCount(qulonglong counted) {
    totalLabel_->show();
    count_->show();
    count_->setText(QString::number(counted));
}

ReplaceFileDialog::ReplaceFileDialog(const ReplaceQuestion& question, QWidget* parent)
    : QDialog(parent),
      existing_(new QLineEdit(this)),
      newName_(new QLineEdit(this)),
      applyToAll_(new QCheckBox(textOf(texts::kApplyToAll), this)) {
    setUp(this, texts::kReplaceTitle);
    const auto keep = [this](ReplaceChoice choice) { choice_ = choice; };
    overwrite_ = answerButton(this, texts::kOverwrite, ReplaceChoice::Overwrite, keep);
    rename_ = answerButton(this, texts::kRename, ReplaceChoice::Rename, keep);
    skip_ = answerButton(this, texts::kSkip, ReplaceChoice::Skip, keep);
    cancel_ = answerButton(this, texts::kCancel, ReplaceChoice::Cancel, keep);
    // Enter answers Overwrite.
    overwrite_->setDefault(true);

    // For example, folder "out" and name "a.jpg" show "out/a.jpg"; an empty folder shows the bare
    // name.
    const std::string shown = question.folder.empty()
                                  ? question.existingName
                                  : question.folder + "/" + question.existingName;
    existing_->setText(textOf(shown));
    existing_->setReadOnly(true);
    newName_->setText(textOf(question.suggestedName));

    auto* layout = new QVBoxLayout(this);
    auto* names = new QGridLayout;
    names->addWidget(new QLabel(textOf(texts::kReplaceFileName), this), 0, 0);
    names->addWidget(existing_, 0, 1);
    names->addWidget(new QLabel(textOf(texts::kReplaceNewFileName), this), 1, 0);
    names->addWidget(newName_, 1, 1);
    names->setColumnMinimumWidth(1, 320);
    layout->addLayout(names);
    layout->addWidget(applyToAll_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {overwrite_, rename_, skip_, cancel_}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

// Esc or closing the window sets no choice in this dialog, so choice_ then keeps its initial
// value.
ReplaceReply ReplaceFileDialog::reply() const {
    ReplaceReply reply;
    reply.choice = choice_;
    reply.applyToAll = applyToAll_->isChecked();
    // The new name is read only for Rename and is trimmed of surrounding blanks; for the other
    // choices it is left as the reply starts.
    if (choice_ == ReplaceChoice::Rename) {
        reply.newName = newName_->text().trimmed().toStdString();
    }
    return reply;
}

WriteErrorDialog::WriteErrorDialog(const QString& file, const QString& error, QWidget* parent)
    : QDialog(parent), text_(new QLabel(file + QStringLiteral("\n\n") + error, this)) {
    setUp(this, texts::kWriteErrorTitle);
    const auto keep = [this](WriteErrorChoice choice) { choice_ = choice; };
    abort_ = answerButton(this, texts::kAbort, WriteErrorChoice::Abort, keep);
    skip_ = answerButton(this, texts::kSkipOne, WriteErrorChoice::Skip, keep);
    skipAll_ = answerButton(this, texts::kSkipAll, WriteErrorChoice::SkipAll, keep);
    abort_->setDefault(true);
    text_->setWordWrap(true);
    // The error can be selected, so its text can be copied.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {abort_, skip_, skipAll_}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Esc and closing the dialog answer Skip, the Cancel of this dialog.
    connect(this, &QDialog::rejected, this, [this] { choice_ = WriteErrorChoice::Skip; });
}

}  // namespace qvx
