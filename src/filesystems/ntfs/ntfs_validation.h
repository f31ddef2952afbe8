// Validation of an NTFS partition: its boot sector, or the copy in the partition's last
// sector, with the MFT (or its mirror) where the boot sector says.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

// `endSector` is the first sector after the partition.
Result<VolumeParameters> validateNtfs(SectorSource& source, std::uint64_t firstSector,
                                      std::uint64_t endSector, UnreadableSectors& unreadable);

}  // namespace qvx::ntfs
