/*
 * Runs the Advance Search in two calls. advanceSearch scans a range with the NTFS engine or the
 * FAT engine, chosen by the range's file system, and keeps everything the second step needs in
 * IdentifiedFileSystems. searchIdentifiedFileSystem then reads one numbered result from that same
 * object into a tree, so it must be given the object the first call returned, along with the same
 * source.
 */
#include "filesystems/advance_search.h"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace qvx {

Result<IdentifiedFileSystems> advanceSearch(SectorSource& source, const VolumeRange& range,
                                            EngineObserver& observer, std::stop_token stop) {
    IdentifiedFileSystems found;
    found.searched = range.fileSystem;
    // Only NTFS has its own engine; every other type goes through the FAT scan, whose analysis
    // receives the type as its selection.
    if (range.fileSystem == PartitionFileSystem::Ntfs) {
        auto search = ntfs::advanceNtfsSearch(source, range.firstSector, range.endSector, observer,
                                              std::move(stop));
        if (!search) {
            return search.error();
        }
        // The NTFS path returns its result even when no file system was identified; only the FAT
        // path below turns an empty result into an error.
        found.rows = ntfs::identifiedRows(*search);
        found.outcome = search->scan.outcome;
        found.ntfsSearch = std::move(*search);
        return found;
    }
    found.fatScan =
        fat::advanceFatScan(source, range.firstSector, range.endSector, observer, std::move(stop));
    found.rows = fat::analyseFileSystems(found.fatScan, range.fileSystem, observer);
    found.outcome = found.fatScan.outcome;
    // An empty FAT result becomes NotFound, and the scan and its unreadable sectors are dropped
    // along with it.
    if (found.rows.empty()) {
        return Error{ErrorCode::NotFound, std::string(fat::kNoFileSystemIdentified), {}};
    }
    return found;
}

Result<FileSystemSearch> searchIdentifiedFileSystem(SectorSource& source,
                                                    const IdentifiedFileSystems& found, int number,
                                                    EngineObserver& observer,
                                                    std::stop_token stop) {
    const bool ntfs = found.searched == PartitionFileSystem::Ntfs;
    // The count comes from a different list for each type: the NTFS search's file systems, or the
    // FAT boot-sector rows.
    const std::size_t count = ntfs ? found.ntfsSearch.fileSystems.size() : found.rows.size();
    if (number < 1 || static_cast<std::size_t>(number) > count) {
        return Error{ErrorCode::InvalidArgument,
                     fmt::format("there is no identified file system {} ({} were identified)",
                                 number, count),
                     {}};
    }
    Result<FileSystemSearch> search =
        ntfs ? Result<FileSystemSearch>(ntfs::advanceNtfsTree(
                   found.ntfsSearch, static_cast<std::size_t>(number), observer))
             : fat::readIdentifiedFileSystem(source, found.fatScan, found.rows, number, observer,
                                             std::move(stop));
    // An NTFS tree is made from the scan and carries its outcome already; a FAT one is read
    // again and learns the scan's unreadable sectors here.
    if (search && !ntfs) {
        search->outcome.unreadable.merge(found.outcome.unreadable);
    }
    return search;
}

}  // namespace qvx
