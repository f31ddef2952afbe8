// Validation of a FAT16 or FAT32 partition from its boot sector (FAT32: or the backup at +6),
// checked against its FAT, and the inference that works the layout out from directory
// clusters when no boot sector can be trusted.
#pragma once

#include <cstdint>
#include <stop_token>

#include "core/engine_observer.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/volume_parameters.h"

namespace qvx::fat {

struct PartitionRange {
    PartitionFileSystem fileSystem = PartitionFileSystem::Fat32;
    std::uint64_t firstSector = 0;
    std::uint64_t endSector = 0;  // the first sector after the partition
};

// The layout from the boot sector (or its FAT32 backup), when one is sane and its FAT begins
// with its media byte; a Damaged error otherwise.
Result<VolumeParameters> validateFatVolume(SectorSource& source, const PartitionRange& range,
                                           UnreadableSectors& unreadable);

}  // namespace qvx::fat

namespace qvx::fat {

// Works the layout out from the partition's directory clusters (two that agree on a cluster
// size and a data-area start), reporting progress with "Completed ". An error carrying
// kUnableToCalculate when no pair fits; a Cancelled error when stopped.
Result<VolumeParameters> inferFatVolume(SectorSource& source, const PartitionRange& range,
                                        EngineObserver& observer, std::stop_token stop,
                                        UnreadableSectors& unreadable);

}  // namespace qvx::fat
