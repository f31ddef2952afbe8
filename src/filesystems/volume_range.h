// The volume a file-system search is asked to read: which file system the user chose and which
// sectors it spans.
#pragma once

#include <cstdint>

#include "partitions/partition_entry.h"

namespace qvx {

struct VolumeRange {
    PartitionFileSystem fileSystem = PartitionFileSystem::Fat32;
    std::uint64_t firstSector = 0;
    std::uint64_t endSector = 0;  // the first sector after the volume
};

}  // namespace qvx
