// A sector that begins like a directory: a "." entry followed by a ".." entry. Pure.
#pragma once

#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "partitions/partition_entry.h"

namespace qvx::fat {

struct DirectoryStart {
    std::uint32_t selfCluster = 0;    // the "." entry's cluster
    std::uint32_t parentCluster = 0;  // the ".." entry's cluster (0: the root directory)
    std::uint16_t date = 0;           // the "." entry's last-write date and time
    std::uint16_t time = 0;
    std::uint32_t size = 0;
    std::uint8_t attr = 0;
};

// The directory start at the beginning of `sector`, or nothing. FAT16 reads only the low
// halves of the cluster numbers; FAT32 adds the high halves at 20 and 52.
std::optional<DirectoryStart> readDirectoryStart(ByteSpan sector, PartitionFileSystem fileSystem);

}  // namespace qvx::fat
