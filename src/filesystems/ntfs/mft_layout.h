// Where the MFT lies: the runs of the $MFT's own data, taken from record 0 (or its copy in
// the mirror), with the pieces its attribute list places in extension records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/file_data_locator.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

struct MftLayout {
    std::vector<NtfsDataRun> runs;
    std::uint64_t records = 0;  // records the runs hold
    bool fromMirror = false;    // record 0 was unusable; its copy in the mirror was read
    bool damaged = false;       // a piece of the runs is missing or was damaged
};

Result<MftLayout> locateMft(SectorSource& source, const VolumeParameters& volume,
                            UnreadableSectors& unreadable);

// The sector holding the first byte of stream byte `offset`; nothing past the runs or in a
// sparse run.
std::optional<std::uint64_t> streamSector(std::span<const NtfsDataRun> runs,
                                          const VolumeParameters& volume, std::uint64_t offset);

}  // namespace qvx::ntfs
