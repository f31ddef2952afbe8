/*
 * Runs the NTFS standard search in a fixed order: it validates the boot sector or its copy, scans
 * the MFT, attaches lost folders, and then builds the folder tree. Unreadable sectors found during
 * validation and the scan are merged into one outcome. Notices report the use of a backup boot
 * sector or a mirrored MFT record, and any damaged records. An error from validation or the scan
 * ends the search. A stopped scan still goes on to build a tree from what it found.
 */
#include "filesystems/ntfs/ntfs_standard_search.h"

#include "filesystems/fat/fat_texts.h"
#include "filesystems/lost_directories.h"
#include "filesystems/ntfs/mft_scan.h"
#include "filesystems/ntfs/ntfs_texts.h"
#include "filesystems/ntfs/ntfs_tree.h"
#include "filesystems/ntfs/ntfs_validation.h"

namespace qvx::ntfs {

Result<FileSystemSearch> standardNtfsSearch(SectorSource& source, std::uint64_t firstSector,
                                            std::uint64_t endSector, EngineObserver& observer,
                                            std::stop_token stop) {
    FileSystemSearch search;
    // The hold is kept in a local, so it lasts until the function returns.
    const auto hold = source.hold();
    observer.onText(TextField::StatusLine, fat::kValidatingStatus);
    auto volume = validateNtfs(source, firstSector, endSector, search.outcome.unreadable);
    if (!volume) {
        return volume.error();
    }
    search.active.volume = *volume;
    if (volume->origin == ParametersOrigin::BackupBootSector) {
        search.notices.emplace_back(
            "The partition's boot sector is damaged; its copy in the last sector was used.");
    }
    observer.onText(TextField::SearchModeLabel, kMftFoundCaption);
    auto scan = scanMft(source, search.active.volume, observer, stop);
    if (!scan) {
        return scan.error();
    }
    search.outcome.unreadable.merge(scan->outcome.unreadable);
    // A stop is only recorded here; the steps below still run on the partial scan.
    search.outcome.stopped = scan->outcome.stopped;
    if (scan->mftFromMirror) {
        search.notices.emplace_back(
            "The MFT's first record is damaged; its copy in the MFT mirror was used.");
    }
    if (scan->damagedRecords != 0) {
        search.notices.push_back(std::to_string(scan->damagedRecords) +
                                 " MFT records were damaged; what they held is listed.");
    }
    observer.onText(TextField::StatusLine, fat::kSearchingLostStatus);
    observer.onText(TextField::ProgressLabel, fat::kPleaseWait);
    // Lost folders are attached to the folder rows before the tree is built from them.
    attachLostFolders(scan->folders, kNtfsRootRecord);
    observer.onText(TextField::StatusLine, fat::kStoringStatus);
    search.tree = buildNtfsTree(scan->folders, scan->files, observer);
    search.outcome.found = scan->outcome.found;
    return search;
}

}  // namespace qvx::ntfs
