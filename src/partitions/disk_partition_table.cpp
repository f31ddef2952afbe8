/*
 * Keeps the disk's partition list, bounded by kMaxPartitions, and the two lookups that let the
 * lost-partition search skip boot sectors already accounted for.
 */
#include "partitions/disk_partition_table.h"

#include <algorithm>

namespace qvx {

bool DiskPartitionTable::append(PartitionFileSystem fileSystem, std::uint64_t startSector,
                                std::uint64_t endSector, PartitionOrigin origin,
                                bool endsPastDisk) {
    if (full()) {
        return false;
    }
    // The label takes the 1-based position, so the third partition appended is labelled from 3 and
    // its file system.
    entries_.push_back({partitionLabel(entries_.size() + 1, fileSystem), fileSystem, startSector,
                        endSector, origin, endsPastDisk});
    return true;
}

bool DiskPartitionTable::listsStart(std::uint64_t startSector) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const PartitionEntry& entry) {
        return entry.startSector == startSector;
    });
}

bool DiskPartitionTable::holdsBackupAt(PartitionFileSystem fileSystem, std::uint64_t sector,
                                       std::uint64_t sectorCount) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const PartitionEntry& entry) {
        // A match needs the same file system and length, with `sector` strictly inside; the
        // partition's own start does not count here, because listsStart covers it.
        return entry.fileSystem == fileSystem && entry.sectorCount() == sectorCount &&
               entry.startSector < sector && sector < entry.endSector;
    });
}

}  // namespace qvx
