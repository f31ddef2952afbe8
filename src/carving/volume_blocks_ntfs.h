// Which sectors of an NTFS volume are in use: the clusters its $Bitmap marks (live files' data,
// the MFT and the file system's other files) and the sectors past its last cluster (the boot
// sector's copy). A picture's piece is never looked for there.
#pragma once

#include <cstdint>
#include <functional>

#include "core/sector_source.h"
#include "filesystems/volume_parameters.h"

namespace qvx {

// Empty when the bitmap cannot be read whole (a damaged MFT or bitmap, unreadable sectors, a
// volume too large to hold its bitmap in memory): then nothing is known to be in use.
std::function<bool(std::uint64_t sector)> ntfsSectorsInUse(SectorSource& source,
                                                           const VolumeParameters& volume);

}  // namespace qvx
