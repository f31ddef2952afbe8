// The directory scan of a FAT volume: every cluster of the data area whose first sector begins
// like a directory and whose "." entry names the cluster itself becomes a folder row.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/sector_source.h"
#include "filesystems/found_entry.h"
#include "filesystems/volume_parameters.h"

namespace qvx::fat {

// Sectors per read of the scan (256 KiB).
inline constexpr std::uint32_t kScanChunkSectors = 512;

struct DirectoryScan {
    std::vector<FoundEntry> folders;  // row 0 is the catch-all folder, then Dir1, Dir2, ...
    StepOutcome outcome;
};

// Scans clusters 2 .. of `volume` up to `endSector` (the partition's end; the volume's when 0).
DirectoryScan scanForDirectories(SectorSource& source, const VolumeParameters& volume,
                                 std::uint64_t endSector, EngineObserver& observer,
                                 std::stop_token stop);

}  // namespace qvx::fat
