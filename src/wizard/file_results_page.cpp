/*
 * Drives the results page of a file system search. run starts a search step on its StepWorker;
 * onEnded keeps the resulting search, hands its folder tree to the panel's folder model and lists
 * the root. A current folder is listed, and a current file row is previewed through FilePreview. A
 * double-click or an open request plans that one file as a save and hands it to GalleryFiles,
 * while an OpeningFileWindow is shown. Save and save-all build a SaveSelection for
 * FileResultsSaving. search_ is reset when each run starts and set only when a run ends with a
 * result, so listing, previewing, opening and saving do nothing in between.
 */
#include "wizard/file_results_page.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

#include <chrono>
#include <utility>

#include "controls/file_list_model.h"
#include "controls/folder_tree_model.h"
#include "results/date_text.h"
#include "results/folder_listing.h"
#include "results/folder_path.h"
#include "results/save_plan.h"
#include "wizard/file_preview.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_results_saving.h"
#include "wizard/file_system_advance_step.h"
#include "wizard/file_system_search_step.h"
#include "wizard/file_system_texts.h"
#include "wizard/folder_path.h"
#include "wizard/opening_file_window.h"
#include "wizard/step_worker.h"
#include "wizard/ui_text.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {

// files_ and saving_ are parented to the window, preview_ to this page.
FileResultsPage::FileResultsPage(FileResultsPanel& panel, UserPrompts& prompts, QWidget* window)
    : QObject(window),
      panel_(panel),
      prompts_(prompts),
      window_(window),
      worker_(new StepWorker(this)),
      files_(new GalleryFiles(prompts, window)),
      saving_(new FileResultsSaving(prompts, window)),
      preview_(new FilePreview(*panel.preview(), this)) {
    connect(panel_.stopButton(), &QPushButton::clicked, this, &FileResultsPage::stop);
    // Only the status line goes out through statusText; every other text field is shown in the
    // panel.
    connect(worker_, &StepWorker::textChanged, this, [this](TextField field, const QString& text) {
        if (field == TextField::StatusLine) {
            emit statusText(text);
        } else {
            panel_.showText(field, text);
        }
    });
    connect(worker_, &StepWorker::progressChanged, &panel_, &FileResultsPanel::showProgress);
    // An index that names no node (kNoNode) is ignored; any other one lists that folder.
    connect(panel_.folderTree()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const NodeId id = panel_.folders()->nodeAt(current);
                if (id != kNoNode) {
                    showFolder(id);
                }
            });
    connect(panel_.fileList()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { previewRow(panel_.rowOf(current)); });
    connect(panel_.fileList(), &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { openRow(panel_.rowOf(index)); });
    // An open request without a current row does nothing.
    connect(&panel_, &FileResultsPanel::openRequested, this, [this] {
        const QModelIndex current = panel_.fileList()->currentIndex();
        if (current.isValid()) {
            openRow(panel_.rowOf(current));
        }
    });
    connect(&panel_, &FileResultsPanel::saveRequested, this, &FileResultsPage::saveMarked);
    connect(&panel_, &FileResultsPanel::saveAllRequested, this, &FileResultsPage::saveAll);
    connect(panel_.browseButton(), &QPushButton::clicked, this, &FileResultsPage::browse);
    // When GalleryFiles finishes an opening, the opening window is closed, if one was made.
    connect(files_, &GalleryFiles::openEnded, this, [this] {
        if (opening_) {
            opening_->close();
        }
    });
}

// All three workers are waited for here, so no reading thread is left running once the page is
// destroyed.
FileResultsPage::~FileResultsPage() {
    worker_->stopAndWait();
    preview_->stopAndWait();
    files_->stopAndWait();
}

void FileResultsPage::start(const SearchedDisk& disk, FileSystemVolume volume) {
    run(disk, fileSystemSearchStep(disk.source, volume));
}

void FileResultsPage::startIdentified(const SearchedDisk& disk,
                                      std::shared_ptr<const IdentifiedFileSystems> found,
                                      int number) {
    run(disk, identifiedFileSystemStep(disk.source, std::move(found), number));
}

void FileResultsPage::run(const SearchedDisk& disk,
                          StepWorker::Step<std::monostate, FileSystemSearchEnd> step) {
    // The preview is cleared and search_ dropped before the new run, so the old search's rows
    // cannot be previewed, opened or saved while it runs.
    preview_->clear();
    disk_ = disk;
    search_.reset();
    panel_.beginSearch();
    emit statusText(textOf(texts::kFileSearchRunningStatus));
    worker_->start<std::monostate, FileSystemSearchEnd>(
        std::move(step), {}, [this](FileSystemSearchEnd end) { onEnded(std::move(end)); });
}

void FileResultsPage::stop() {
    // Only a running search can be stopped; the button is disabled so a second click sends no
    // second request.
    if (!worker_->isRunning()) {
        return;
    }
    panel_.stopButton()->setEnabled(false);
    worker_->requestStop();
}

// Drops the results of the search, the preview and the saving without waiting for their threads.
void FileResultsPage::forget() {
    worker_->forget();
    preview_->clear();
    saving_->forget();
}

bool FileResultsPage::running() const {
    return worker_->isRunning();
}

void FileResultsPage::onEnded(FileSystemSearchEnd end) {
    panel_.endSearch();
    emit statusText(textOf(texts::kSelectAndSaveStatus));
    // A run without a search shows its error's message, or an empty message when there is no
    // error, and still emits ended.
    if (!end.search) {
        prompts_.message(window_, textOf(end.error ? end.error->message : std::string()));
        emit ended();
        return;
    }
    search_ = std::move(end.search);
    // Each notice of the search gets a message of its own before the tree is listed.
    for (const std::string& notice : search_->notices) {
        prompts_.message(window_, textOf(notice));
    }
    // The model shares the search's tree: listing a folder marks deleted subfolders in it.
    panel_.folders()->setTree(std::shared_ptr<FolderTree>(search_, &search_->tree));
    const QModelIndex root = panel_.folders()->indexOf(search_->tree.root());
    panel_.folderTree()->expand(root);
    panel_.folderTree()->setCurrentIndex(root);
    showFolder(search_->tree.root());
    emit ended();
}

void FileResultsPage::showFolder(NodeId id) {
    // An id outside the tree is ignored.
    if (!search_ || id >= search_->tree.size()) {
        return;
    }
    FolderTree& tree = search_->tree;
    // Dates are shown in local calendar time, taken at the moment of listing.
    panel_.files()->setRows(folderListing(tree, id, search_->active.volume.fileSystem,
                                          localCalendarTime(std::chrono::system_clock::now())));
    panel_.currentFolder()->setText(textOf(folderPath(tree, id)));
}

void FileResultsPage::openRow(int row) {
    const ListRow* listed = panel_.files()->rowAt(row);
    // Opening is ignored while a search runs, before any search has ended, or for a row that is
    // not there.
    if (listed == nullptr || !search_ || running()) {
        return;
    }
    // A folder row is not opened: its parent is expanded, it is scrolled into view and it becomes
    // the current folder.
    if (listed->isFolder()) {
        const NodeId id = listed->folder;
        const QModelIndex index = panel_.folders()->indexOf(id);
        panel_.folderTree()->expand(index.parent());
        panel_.folderTree()->scrollTo(index);
        // Making it current lists it.
        panel_.folderTree()->setCurrentIndex(index);
        return;
    }
    const QString name = QString::fromStdString(listed->name);
    SaveSelection selection;
    selection.files.push_back(FileRef{listed->folder, listed->fileIndex});
    const FolderTree& tree = search_->tree;
    // A single file goes through the same save planning as a save. When nothing comes of it, the
    // unplanned lines are shown as one message, if there are any.
    CountedFiles counted = itemsToSave(
        *disk_.source, *search_,
        planFileSave(tree, selection, search_->active.volume.fileSystem, filesKeptInTree(tree)));
    if (counted.items.empty()) {
        if (!counted.unplanned.isEmpty()) {
            prompts_.message(window_, counted.unplanned.join(QLatin1Char('\n')));
        }
        return;
    }
    SaveItem item = std::move(counted.items.front());
    item.folder.clear();
    // The opening window is made once and reused for later openings.
    if (!opening_) {
        opening_ = new OpeningFileWindow(name, window_);
    }
    files_->open(disk_, std::move(item), workingFolder_);
}

void FileResultsPage::save(const SaveSelection& selection) {
    // Saving is ignored while the search runs, before any search has ended, or while another save
    // is busy.
    if (!search_ || running() || saving_->busy()) {
        return;
    }
    // A selection with no folders, whole folders or files gets a message instead of a save.
    if (selection.folders.empty() && selection.wholeFolders.empty() && selection.files.empty()) {
        prompts_.message(window_, textOf(texts::kNothingMarked));
        return;
    }
    // With a blank destination the folder chooser opens first; if the folder is still empty after
    // absoluteFolder, the save ends.
    if (panel_.destination().trimmed().isEmpty()) {
        browse();
    }
    const QString folder = absoluteFolder(panel_.destination());
    if (folder.isEmpty()) {
        return;
    }
    saving_->save(disk_, search_, selection, folder);
}

void FileResultsPage::saveMarked() {
    SaveSelection selection;
    // A marked save combines the folders checked in the tree with the rows selected in the list.
    selection.folders = panel_.folders()->checkedFolders();
    for (const QModelIndex& index : panel_.fileList()->selectionModel()->selectedRows()) {
        mark(selection, panel_.rowOf(index));
    }
    save(selection);
}

void FileResultsPage::saveAll() {
    SaveSelection selection;
    // Save All marks every row that shownRows returns.
    for (const int row : panel_.shownRows()) {
        mark(selection, row);
    }
    save(selection);
}

void FileResultsPage::mark(SaveSelection& selection, int row) const {
    const ListRow* listed = panel_.files()->rowAt(row);
    if (listed == nullptr) {
        return;
    }
    if (listed->isFolder()) {
        // A folder row is taken as a whole folder, kept apart from the folders checked in the
        // tree.
        selection.wholeFolders.push_back(listed->folder);
    } else {
        selection.files.push_back(FileRef{listed->folder, listed->fileIndex});
    }
}

void FileResultsPage::previewRow(int row) {
    const ListRow* listed = panel_.files()->rowAt(row);
    // Folder rows, no search, and a folder or file index outside the tree all clear the preview
    // rather than index out of range.
    if (listed == nullptr || listed->isFolder() || !search_ ||
        listed->folder >= search_->tree.size()) {
        preview_->clear();
        return;
    }
    const std::vector<FoundEntry>& files = search_->tree.node(listed->folder).files;
    if (listed->fileIndex >= files.size()) {
        preview_->clear();
        return;
    }
    preview_->show(disk_.source, search_, files[listed->fileIndex]);
}

void FileResultsPage::browse() {
    // The destination notice comes before every folder chooser.
    prompts_.destinationNotice(window_);
    const QString folder = prompts_.chooseFolder(window_, textOf(texts::kDestinationBrowserTitle),
                                                 panel_.destination());
    // Cancelling the chooser keeps the old destination.
    if (!folder.isEmpty()) {
        panel_.setDestination(folder);
    }
}

void FileResultsPage::openContainingFolder(const QString& logFolder) {
    const QString destination = absoluteFolder(panel_.destination());
    // The destination is used when it resolves, otherwise the log folder; either one is opened
    // only if it is an existing directory.
    const QString folder = destination.isEmpty() ? logFolder : destination;
    if (QFileInfo(folder).isDir()) {
        prompts_.open(QUrl::fromLocalFile(folder));
    }
}

}  // namespace qvx
