// Saving the files marked on the results page, in three steps that never run an event loop
// inside the copying:
// 1. the marked files are counted into values on a worker while "Calculating Number of
//    Files..." shows the running count ("Stop " gives the save up before anything is written);
// 2. a destination on a FAT32 file system is warned about when a file of 4 GiB or more is
//    among them (it cannot hold such a file);
// 3. the saving step writes them on a worker with a progress window (the file being written,
//    files and bytes done, Stop). A name taken in the destination and a file that cannot be
//    written are asked about from the worker, which waits for the answer; the summary ends it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "filesystems/file_system_search.h"
#include "results/save_plan.h"
#include "results/save_step.h"
#include "wizard/gallery_files.h"

class QProgressDialog;
class QWidget;

namespace qvx {

class CountingFilesDialog;
class SaveQuestionAsker;
class StepWorker;
class UserPrompts;

// The marked files as values the saving step can write, and those whose data could not be
// planned ("name: why").
struct CountedFiles {
    std::vector<SaveItem> items;
    QStringList unplanned;
    bool stopped = false;
};

// The files of `plan` as saving-step items: where each one's data lies, its folder and time.
CountedFiles itemsToSave(SectorSource& source, const FileSystemSearch& search,
                         const FileSavePlan& plan, std::stop_token stop = {});

class FileResultsSaving : public QObject {
    Q_OBJECT

  public:
    // The file-system type of a destination folder (statfs), nothing when it cannot be asked.
    using DestinationProbe =
        std::function<std::optional<std::int64_t>(const std::filesystem::path& folder)>;

    FileResultsSaving(UserPrompts& prompts, QWidget* window);
    ~FileResultsSaving() override;

    // Who answers the saving's questions (the dialogs unless set); must outlive the saving.
    void setQuestions(SaveQuestionAsker& questions) { questions_ = &questions; }
    void setDestinationProbe(DestinationProbe probe) { probe_ = std::move(probe); }

    // Counts what `selection` marks in `search` and saves it into `folder`. False, after a
    // message, when the folder is refused (it is on the searched disk) or a save runs already.
    bool save(const SearchedDisk& disk, std::shared_ptr<const FileSystemSearch> search,
              const SaveSelection& selection, const QString& folder);

    // From save() until the summary was shown (or the save given up).
    bool busy() const { return busy_; }
    // The window is going away: the counting or saving ends and nothing more is shown.
    void forget();

    CountingFilesDialog* countingDialog() const;
    QProgressDialog* progressDialog() const;

  signals:
    void ended();

  private:
    void onCounted(CountedFiles counted);
    // The items a FAT32 destination can take: all, or without the files too large for it
    // when the user agrees; nothing when the user gives the save up.
    std::optional<std::vector<SaveItem>> fitDestination(std::vector<SaveItem> items);
    void write(std::vector<SaveItem> items);
    void showProgress(int percent);
    void onSaved(const Result<SaveOutcome>& outcome);
    void finish();

    UserPrompts& prompts_;
    QWidget* window_;
    std::unique_ptr<SaveQuestionAsker> ownQuestions_;
    SaveQuestionAsker* questions_;
    DestinationProbe probe_;
    StepWorker* counter_;
    StepWorker* saver_;
    QPointer<CountingFilesDialog> counting_;
    QPointer<QProgressDialog> progress_;
    SearchedDisk disk_;
    std::shared_ptr<const FileSystemSearch> search_;
    QString folder_;
    QString fileLine_;
    std::uint64_t totalBytes_ = 0;
    bool countingStopped_ = false;
    bool busy_ = false;
};

}  // namespace qvx
