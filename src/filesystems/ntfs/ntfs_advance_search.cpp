/*
 * Runs the Advance Search over a sector range and builds the tree of one identified NTFS file
 * system. advanceNtfsSearch holds the source while it scans raw structures, numbers the records
 * and identifies file systems from them. identifiedRows and advanceNtfsTree then read the stored
 * result; the tree takes only the records tagged with the chosen file system's number.
 */
#include "filesystems/ntfs/ntfs_advance_search.h"

#include <set>
#include <string>

#include "filesystems/ntfs/ntfs_texts.h"
#include "filesystems/ntfs/ntfs_tree.h"

namespace qvx::ntfs {

Result<NtfsAdvanceSearch> advanceNtfsSearch(SectorSource& source, std::uint64_t first,
                                            std::uint64_t end, EngineObserver& observer,
                                            std::stop_token stop) {
    NtfsAdvanceSearch search;
    // The returned hold lives until the function returns, covering every step of the search.
    const auto hold = source.hold();
    observer.onText(TextField::SearchModeLabel, kAdvanceMftFoundCaption);
    search.scan = scanForNtfsStructures(source, first, end, observer, stop);
    // Records are numbered before identification, which works from the numbered scan.
    assignRecordNumbers(search.scan, observer);
    search.fileSystems = identifyFileSystems(source, search.scan, first, end, observer,
                                             search.scan.outcome.unreadable);
    // The error is returned only when nothing was identified; a stopped search that identified
    // something still succeeds.
    if (search.fileSystems.empty()) {
        return Error{ErrorCode::NotFound, std::string(kNoFileSystem), std::nullopt};
    }
    return search;
}

std::vector<BootSectorRow> identifiedRows(const NtfsAdvanceSearch& search) {
    std::vector<BootSectorRow> rows;
    for (const IdentifiedNtfs& fs : search.fileSystems) {
        BootSectorRow row;
        row.sector = fs.volume.firstSector;
        row.sectorsPerCluster = fs.volume.sectorsPerCluster;
        row.cluster0Start = fs.volume.cluster0Start();
        row.totalSectors = fs.volume.endSector;
        row.partType = PartitionFileSystem::Ntfs;
        rows.push_back(row);
    }
    return rows;
}

FileSystemSearch advanceNtfsTree(const NtfsAdvanceSearch& search, std::size_t number,
                                 EngineObserver& observer) {
    FileSystemSearch result;
    result.outcome = search.scan.outcome;
    // Numbers start at 1. A number of 0 or past the end returns a result that carries only the
    // scan's outcome.
    if (number == 0 || number > search.fileSystems.size()) {
        return result;
    }
    const IdentifiedNtfs& chosen = search.fileSystems[number - 1];
    result.active.volume = chosen.volume;
    result.active.identifiedNumber = static_cast<int>(number);
    observer.onText(TextField::StatusLine, kExtractingEntries);
    std::vector<FoundEntry> folders = {miscellaneousFolderRow(PartitionFileSystem::Ntfs)};
    std::vector<FoundEntry> files;
    std::set<std::uint64_t> listed;
    for (const FoundRecord& record : search.scan.records) {
        const FileName* name = record.file.shownName();
        // The first record met with a given record number wins, and later copies of it are
        // skipped.
        if (record.fileSystem != static_cast<int>(number) || name == nullptr ||
            !listed.insert(record.file.recordNumber).second) {
            continue;
        }
        // Parents stay as entryRow copied them from the name.
        FoundEntry row = entryRow(record.file, *name);
        // Rows are tagged with the chosen file system's number.
        row.sysId = static_cast<std::uint32_t>(number);
        (record.file.directory ? folders : files).push_back(row);
        if (record.file.recordNumber >= kFirstUserRecord) {
            addNamedStreams(record.file, row, files);
        }
    }
    result.tree = buildNtfsTree(folders, files, observer);
    // The catch-all folder at index 0 is not counted.
    result.outcome.found = folders.size() - 1 + files.size();
    return result;
}

}  // namespace qvx::ntfs
