/*
 * Saves the marked files in two worker steps. save checks the destination and runs a counting
 * step, which plans the selection and reads it into SaveItems. onCounted then reports files that
 * could not be planned, lets fitDestination warn about files too large for a FAT32 destination,
 * and write starts the saving step behind a progress dialog. busy_ and the held search_ last from
 * save until finish or forget, so a second save in that time returns false. Replace and
 * write-error questions from the saving step are answered on the window thread through
 * askOnWindowThread.
 */
#include "wizard/file_results_saving.h"

#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>

#include <fmt/format.h>

#include <filesystem>
#include <numeric>
#include <utility>

#include "carving/save_destination.h"
#include "results/destination_limits.h"
#include "results/found_file_items.h"
#include "wizard/file_system_texts.h"
#include "wizard/save_question_dialogs.h"
#include "wizard/save_questions.h"
#include "wizard/step_worker.h"
#include "wizard/ui_text.h"
#include "wizard/user_prompts.h"

namespace qvx {
namespace {

// The files too large for a FAT32 destination named in its warning; the rest are counted.
constexpr qsizetype kNamedLargeFiles = 5;

// The text is converted through toStdString, which encodes it as UTF-8.
std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

std::uint64_t sizeOf(const SaveItem& item) {
    // std::get throws std::bad_variant_access if the item holds another kind of bytes.
    return std::get<FoundFileBytes>(item.bytes).data.size;
}

std::string pathOf(const SaveItem& item) {
    // Folder "a/b" and name "c.jpg" give "a/b/c.jpg"; an empty folder gives the name alone.
    return item.folder.empty() ? item.name : item.folder + "/" + item.name;
}

// Adds the name of the file being written to the saving step's "Files  n of m": the step
// starts the files in plan order, one "Files" line each.
class FileNamingObserver final : public EngineObserver {
  public:
    FileNamingObserver(EngineObserver& inner, const std::vector<SaveItem>& items)
        : inner_(inner), items_(items) {}

    void onText(TextField field, std::string_view text) override {
        // Each ProgressLabel text is taken as the start of the next file, so the next item's path
        // is appended on a second line; once every item has been named, texts pass through
        // unchanged.
        if (field == TextField::ProgressLabel && next_ < items_.size()) {
            inner_.onText(field, fmt::format("{}\n{}", text, pathOf(items_[next_++])));
            return;
        }
        inner_.onText(field, text);
    }
    void onProgress(int percent, std::string_view barText) override {
        inner_.onProgress(percent, barText);
    }

  private:
    EngineObserver& inner_;
    // A reference, not a copy: the items must outlive the observer, which holds in write because
    // both live inside the same step.
    const std::vector<SaveItem>& items_;
    std::size_t next_ = 0;
};

}  // namespace

CountedFiles itemsToSave(SectorSource& source, const FileSystemSearch& search,
                         const FileSavePlan& plan, std::stop_token stop) {
    FoundFileItems found = foundFileItems(source, search, plan, std::move(stop));
    CountedFiles counted;
    counted.items = std::move(found.items);
    // The result counts as stopped if either the planning or the reading of the items was stopped.
    counted.stopped = plan.stopped || found.stopped;
    for (const UnplannedFile& file : found.unplanned) {
        // Only the last part of the path is shown, so "DCIM/a.jpg" becomes a line like "a.jpg: "
        // followed by the reason.
        const std::string name = std::filesystem::path(file.path).filename().string();
        counted.unplanned << textOf(name) + QStringLiteral(": ") + textOf(file.why.message);
    }
    return counted;
}

FileResultsSaving::FileResultsSaving(UserPrompts& prompts, QWidget* window)
    : QObject(window),
      prompts_(prompts),
      window_(window),
      ownQuestions_(std::make_unique<DialogSaveQuestions>()),
      questions_(ownQuestions_.get()),
      probe_(destinationFileSystemType),
      counter_(new StepWorker(this)),
      saver_(new StepWorker(this)) {
    // The counting step reports its count as decimal text through the progress label, which is
    // parsed back here while the counting dialog exists.
    connect(counter_, &StepWorker::textChanged, this, [this](TextField, const QString& text) {
        if (counting_) {
            counting_->showCount(text.toULongLong());
        }
    });
    // The saving step's label text already carries the file name added by FileNamingObserver; the
    // bar is redrawn with the dialog's current value.
    connect(saver_, &StepWorker::textChanged, this, [this](TextField field, const QString& text) {
        if (field == TextField::ProgressLabel) {
            fileLine_ = text;
            showProgress(progress_ ? progress_->value() : 0);
        }
    });
    connect(saver_, &StepWorker::progressChanged, this,
            [this](int percent, const QString&) { showProgress(percent); });
}

FileResultsSaving::~FileResultsSaving() {
    // The steps post their questions to this object: they end before it does.
    counter_->stopAndWait();
    saver_->stopAndWait();
}

bool FileResultsSaving::save(const SearchedDisk& disk,
                             std::shared_ptr<const FileSystemSearch> search,
                             const SaveSelection& selection, const QString& folder) {
    // A save that is already running, or a missing search, is refused without any message.
    if (busy_ || !search) {
        return false;
    }
    // A refused destination is reported and nothing is started, so busy_ stays false.
    if (auto allowed = checkSaveDestination(disk.device, toPath(folder)); !allowed) {
        prompts_.message(window_, textOf(allowed.error().message));
        return false;
    }
    busy_ = true;
    disk_ = disk;
    search_ = std::move(search);
    folder_ = folder;
    countingStopped_ = false;
    counting_ = new CountingFilesDialog(window_);
    // Closing the counting dialog only asks the step to stop; its result still arrives in
    // onCounted, which sees countingStopped_ and ends without messages.
    connect(counting_, &QDialog::rejected, this, [this] {
        countingStopped_ = true;
        counter_->requestStop();
    });
    counting_->open();
    // The step captures the source, the shared search and the selection by value, so it reads no
    // member state while it runs.
    counter_->start<std::monostate, CountedFiles>(
        [source = disk_.source, search = search_, selection](StepReports<std::monostate>& reports,
                                                             std::stop_token stop) {
            const FolderTree& tree = search->tree;
            const FileSavePlan plan = planFileSave(
                tree, selection, search->active.volume.fileSystem, filesKeptInTree(tree),
                [&reports](std::size_t counted) {
                    reports.observer().onText(TextField::ProgressLabel, std::to_string(counted));
                },
                stop);
            // held stays alive until the return, so it covers the reading of the items but not the
            // planning before it.
            const auto held = source->hold();
            return itemsToSave(*source, *search, plan, stop);
        },
        {}, [this](CountedFiles counted) { onCounted(std::move(counted)); });
    return true;
}

void FileResultsSaving::onCounted(CountedFiles counted) {
    if (counting_) {
        counting_->accept();
    }
    // A stop from the dialog or from the step ends the save without showing unplanned files or
    // asking anything.
    if (countingStopped_ || counted.stopped) {
        finish();
        return;
    }
    if (!counted.unplanned.isEmpty()) {
        prompts_.message(window_, counted.unplanned.join(QLatin1Char('\n')));
    }
    if (counted.items.empty()) {
        prompts_.message(window_, QString::fromUtf8(texts::kNothingMarked));
        finish();
        return;
    }
    auto items = fitDestination(std::move(counted.items));
    // nullopt means the user declined the warning; an empty list means every file was too large;
    // either way nothing is written.
    if (!items || items->empty()) {
        finish();
        return;
    }
    write(std::move(*items));
}

std::optional<std::vector<SaveItem>> FileResultsSaving::fitDestination(
    std::vector<SaveItem> items) {
    // Without a probe, or with no type found, the type is nullopt and is passed as such to
    // needsFat32Warning.
    const auto type = probe_ ? probe_(toPath(folder_)) : std::nullopt;
    QStringList large;
    for (const SaveItem& item : items) {
        if (needsFat32Warning(type, sizeOf(item))) {
            large << textOf(pathOf(item));
        }
    }
    if (large.isEmpty()) {
        return items;
    }
    // With 7 large files the warning gives the count 7 and names the first 5, followed by "...".
    QStringList named = large.mid(0, kNamedLargeFiles);
    if (large.size() > kNamedLargeFiles) {
        named << QStringLiteral("...");
    }
    const QString warning = QString::fromUtf8(texts::kFat32Warning)
                                .arg(large.size())
                                .arg(named.join(QLatin1Char('\n')));
    if (!prompts_.ask(window_, warning)) {
        return std::nullopt;
    }
    // Accepting the warning removes every too-large file and saves the rest.
    std::erase_if(items,
                  [&](const SaveItem& item) { return needsFat32Warning(type, sizeOf(item)); });
    return items;
}

void FileResultsSaving::write(std::vector<SaveItem> items) {
    totalBytes_ =
        std::accumulate(items.begin(), items.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const SaveItem& item) { return sum + sizeOf(item); });
    fileLine_.clear();
    // The range is 0 to 100, so setValue takes the step's percent directly.
    progress_ = new QProgressDialog(QString(), QStringLiteral("Stop"), 0, 100, window_);
    progress_->setWindowTitle(QString::fromUtf8(texts::kSavingTitle));
    progress_->setWindowModality(Qt::NonModal);
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    // With auto close and auto reset off, reaching 100 leaves the dialog showing until onSaved
    // closes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumWidth(420);
    connect(progress_, &QProgressDialog::canceled, saver_, &StepWorker::requestStop);
    showProgress(0);
    progress_->show();

    // The question asker and window are copied into locals so the question lambdas capture plain
    // pointers; Cancel and Abort are the fallback replies given to askOnWindowThread.
    SaveQuestionAsker* questions = questions_;
    QWidget* window = window_;
    saver_->start<SaveReport, Result<SaveOutcome>>(
        [this, questions, window, source = disk_.source,
         plan = SavePlan{toPath(folder_), std::move(items)}](StepReports<SaveReport>& reports,
                                                             std::stop_token stop) {
            SaveQuestions ask;
            ask.replace = [this, questions, window, stop](const ReplaceQuestion& question) {
                return askOnWindowThread<ReplaceReply>(
                    this, stop, ReplaceReply{ReplaceChoice::Cancel, {}, false},
                    [questions, window, question](std::function<void(ReplaceReply)> answer) {
                        questions->askReplace(window, question, std::move(answer));
                    });
            };
            ask.writeError = [this, questions, window, stop](std::string_view file,
                                                             const Error& error) {
                return askOnWindowThread<WriteErrorChoice>(
                    this, stop, WriteErrorChoice::Abort,
                    [questions, window, file = textOf(std::string(file)),
                     text = textOf(error.message)](std::function<void(WriteErrorChoice)> answer) {
                        questions->askWriteError(window, file, text, std::move(answer));
                    });
            };
            FileNamingObserver observer(reports.observer(), plan.items);
            return saveFiles(*source, plan, reports, observer, stop, ask);
        },
        {}, [this](Result<SaveOutcome> outcome) { onSaved(outcome); });
}

void FileResultsSaving::showProgress(int percent) {
    if (!progress_) {
        return;
    }
    const QLocale locale;
    // Division comes first, so 250 bytes at 40% shows 250 / 100 * 40 = 80 bytes, not 100.
    const auto done = static_cast<qint64>(totalBytes_ / 100 * static_cast<std::uint64_t>(percent));
    progress_->setLabelText(fileLine_ + QLatin1Char('\n') +
                            QStringLiteral("%1 of %2")
                                .arg(locale.formattedDataSize(done),
                                     locale.formattedDataSize(static_cast<qint64>(totalBytes_))));
    progress_->setValue(percent);  // not modal: handles no events
}

void FileResultsSaving::onSaved(const Result<SaveOutcome>& outcome) {
    if (progress_) {
        progress_->close();
    }
    // The outcome's summary is shown on success and its error text on failure, and both paths then
    // reach finish.
    prompts_.message(window_, textOf(outcome ? saveSummary(*outcome) : outcome.error().message));
    finish();
}

void FileResultsSaving::finish() {
    // Releasing busy_ allows the next save, and dropping search_ releases this saver's hold on the
    // search.
    busy_ = false;
    search_.reset();
    emit ended();
}

CountingFilesDialog* FileResultsSaving::countingDialog() const {
    return counting_;
}

QProgressDialog* FileResultsSaving::progressDialog() const {
    return progress_;
}

// Unlike finish, this emits no ended signal; it closes whichever dialog is open and releases busy_
// and the search.
void FileResultsSaving::forget() {
    counter_->forget();
    saver_->forget();
    if (counting_) {
        counting_->close();
    }
    if (progress_) {
        progress_->close();
    }
    busy_ = false;
    search_.reset();
}

}  // namespace qvx
