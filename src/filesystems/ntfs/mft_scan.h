// The Standard Search of an NTFS volume: every record of the MFT, read in large requests
// along the MFT's runs, becomes a folder row or a file row (one more per named data stream),
// deleted ones included.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/found_entry.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

// Bytes of the MFT per read.
inline constexpr std::uint32_t kMftReadBytes = 1u << 20;

struct MftScan {
    std::vector<FoundEntry> folders;  // row 0 is the catch-all folder
    std::vector<FoundEntry> files;
    std::uint64_t recordsRead = 0;
    std::uint64_t damagedRecords = 0;  // torn or cut records, kept with what they held
    bool mftFromMirror = false;
    StepOutcome outcome;
};

Result<MftScan> scanMft(SectorSource& source, const VolumeParameters& volume,
                        EngineObserver& observer, std::stop_token stop);

}  // namespace qvx::ntfs
