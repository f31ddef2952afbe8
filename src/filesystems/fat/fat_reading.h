// What the walkers read from a FAT volume: its FAT, and the bytes of one directory.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/fat/fat_table.h"
#include "filesystems/volume_parameters.h"

namespace qvx::fat {

// The first FAT, as far as it numbers the volume's clusters; an empty table when the volume's
// FAT location is unknown.
FatTable loadFatTable(SectorSource& source, const VolumeParameters& volume,
                      UnreadableSectors& unreadable);

// A directory's bytes: the FAT16 root area for cluster 0 on FAT16, else the chain from
// `firstCluster` (cluster 0 on FAT32: the root cluster). At most 65,536 entries are read.
std::vector<std::byte> readDirectory(SectorSource& source, const VolumeParameters& volume,
                                     const FatTable& fat, std::uint64_t firstCluster,
                                     UnreadableSectors& unreadable);

}  // namespace qvx::fat
