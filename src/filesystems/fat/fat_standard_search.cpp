/*
 * Runs a FAT Standard Search from start to end. The layout comes from the boot sector, or from
 * inference when that fails. The FAT is loaded once and shared through the result. The directory
 * scan then finds folder rows, the lost-folder search attaches orphans, and the tree builder reads
 * each folder for names and files. Unreadable sectors from every step are merged into one outcome.
 */
#include "filesystems/fat/fat_standard_search.h"

#include "filesystems/fat/directory_scan.h"
#include "filesystems/fat/fat_reading.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/fat/fat_tree.h"
#include "filesystems/lost_directories.h"

namespace qvx::fat {

Result<FileSystemSearch> standardFatSearch(SectorSource& source, const PartitionRange& range,
                                           EngineObserver& observer, std::stop_token stop) {
    FileSystemSearch search;
    UnreadableSectors& unreadable = search.outcome.unreadable;
    const auto hold = source.hold();
    observer.onText(TextField::StatusLine, kValidatingStatus);
    Result<VolumeParameters> volume = validateFatVolume(source, range, unreadable);
    if (!volume) {
        volume = inferFatVolume(source, range, observer, stop, unreadable);
        if (!volume) {
            // A cancelled inference is not an error. The search comes back marked stopped with
            // nothing found, like any other stop.
            if (volume.error().code == ErrorCode::Cancelled) {
                search.outcome.stopped = true;
                return search;
            }
            return volume.error();
        }
    }
    search.active.volume = *volume;
    // Every later step reads the layout through this reference to the copy stored in the result.
    const VolumeParameters& v = search.active.volume;
    auto fat = std::make_shared<FatTable>(loadFatTable(source, v, unreadable));
    search.fatTable = fat;

    observer.onText(TextField::SearchModeLabel, kDirectoriesFoundCaption);
    DirectoryScan scan = scanForDirectories(source, v, range.endSector, observer, stop);
    unreadable.merge(scan.outcome.unreadable);
    if (scan.outcome.stopped) {
        search.outcome.stopped = true;
    }
    // Some writers put the root's own cluster in ".." of a first-level FAT32 folder.
    for (FoundEntry& row : scan.folders) {
        // Setting the parent to 0 makes these folders children of the root, which the tree builder
        // visits as self 0. The catch-all row is excluded so it keeps its own parent.
        if (v.fileSystem == PartitionFileSystem::Fat32 && row.parent == v.fat.rootCluster &&
            row.self != kMiscellaneousFolderSelf) {
            row.parent = 0;
        }
    }
    observer.onText(TextField::StatusLine, kSearchingLostStatus);
    observer.onText(TextField::ProgressLabel, kPleaseWait);
    attachLostFolders(scan.folders, 0);

    observer.onText(TextField::StatusLine, kStoringStatus);
    int nextUnnamed = 1;
    // After a stopped scan the folders found so far are still named and listed: their number
    // bounds that work, and without it they could not be shown.
    const std::stop_token treeStop = scan.outcome.stopped ? std::stop_token{} : stop;
    FatTreeBuild build =
        buildFatTree(source, v, *fat, scan.folders, nextUnnamed, observer, treeStop);
    search.tree = std::move(build.tree);
    search.outcome.found = build.outcome.found;
    search.outcome.stopped = search.outcome.stopped || build.outcome.stopped;
    unreadable.merge(build.outcome.unreadable);
    return search;
}

}  // namespace qvx::fat
