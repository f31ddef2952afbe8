// What the results page of the file-system searches does: runs the search on the step worker
// with its texts and progress, shows the folder tree it found, lists the folder the user picks,
// and turns marked folders and rows into saved files and a row into an opened copy. The files
// are taken as values (name, where its bytes lie, folder, time) before anything is copied, and
// copied on a worker through the saving step.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "filesystems/file_system_search.h"
#include "results/save_step.h"
#include "wizard/file_system_partition_page.h"
#include "wizard/file_system_search_step.h"
#include "wizard/gallery_files.h"
#include "wizard/step_worker.h"

class QModelIndex;
class QWidget;

namespace qvx {

class FilePreview;
class FileResultsPanel;
class FileResultsSaving;
class StepWorker;
class UserPrompts;
struct IdentifiedFileSystems;
struct SaveSelection;

class FileResultsPage : public QObject {
    Q_OBJECT

  public:
    FileResultsPage(FileResultsPanel& panel, UserPrompts& prompts, QWidget* window);
    ~FileResultsPage() override;

    // The Standard Search of `volume` on `disk`: progress shown, the tree when it ends.
    void start(const SearchedDisk& disk, FileSystemVolume volume);
    // The Advance Search: identified file system `number` (from 1) of `found` read into the
    // tree, with progress; the tree when it ends.
    void startIdentified(const SearchedDisk& disk,
                         std::shared_ptr<const IdentifiedFileSystems> found, int number);
    // "Stop Search": the search ends at its next check and shows what it found.
    void stop();
    // The window is closing: nothing more of the search is shown.
    void forget();
    bool running() const;

    // The folder's subfolders and files in the list, its path in "Current Folder".
    void showFolder(NodeId id);
    // A double click (or "Open") on a list row: a folder is shown, a file opened.
    void openRow(int row);
    // "Save": the checked folders' files and the list's selected rows. "Save All": every row
    // the list shows (through its filter).
    void saveMarked();
    void saveAll();
    void browse();
    void openContainingFolder(const QString& logFolder);

    void setWorkingFolder(const QString& folder) { workingFolder_ = folder; }
    const FileSystemSearch* search() const { return search_.get(); }
    GalleryFiles& files() { return *files_; }
    FilePreview& preview() { return *preview_; }
    FileResultsSaving& saving() { return *saving_; }

  signals:
    void statusText(const QString& text);
    // The search ended (finished, stopped or failed) and its results are shown.
    void ended();

  private:
    void run(const SearchedDisk& disk, StepWorker::Step<std::monostate, FileSystemSearchEnd> step);
    void onEnded(FileSystemSearchEnd end);
    void save(const SaveSelection& selection);
    // Adds row `row` of the file list to `selection`: a folder with all below it, or a file.
    void mark(SaveSelection& selection, int row) const;
    // The list's current row in the preview when it is a picture file.
    void previewRow(int row);

    FileResultsPanel& panel_;
    UserPrompts& prompts_;
    QWidget* window_;
    StepWorker* worker_;
    GalleryFiles* files_;
    FileResultsSaving* saving_;
    FilePreview* preview_;
    SearchedDisk disk_;
    std::shared_ptr<FileSystemSearch> search_;
    QString workingFolder_;
    // Shown while a copy for opening is made.
    QPointer<QWidget> opening_;
};

}  // namespace qvx
