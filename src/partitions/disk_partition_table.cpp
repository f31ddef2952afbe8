#include "partitions/disk_partition_table.h"

#include <algorithm>

namespace qvx {

bool DiskPartitionTable::append(PartitionFileSystem fileSystem, std::uint64_t startSector,
                                std::uint64_t endSector, PartitionOrigin origin) {
    if (full()) {
        return false;
    }
    entries_.push_back({partitionLabel(entries_.size() + 1, fileSystem), fileSystem, startSector,
                        endSector, origin});
    return true;
}

bool DiskPartitionTable::lists(PartitionFileSystem fileSystem, std::uint64_t startSector,
                               std::uint64_t endSector) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const PartitionEntry& entry) {
        return entry.fileSystem == fileSystem && entry.startSector == startSector &&
               entry.endSector == endSector;
    });
}

bool DiskPartitionTable::holdsBackupAt(PartitionFileSystem fileSystem, std::uint64_t sector,
                                       std::uint64_t sectorCount) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const PartitionEntry& entry) {
        return entry.fileSystem == fileSystem && entry.sectorCount() == sectorCount &&
               entry.startSector < sector && sector < entry.endSector;
    });
}

}  // namespace qvx
