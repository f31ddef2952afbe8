// The Advance Search of a chosen range of sectors, whichever front end runs it, in its two
// steps: the raw scan for structures of the chosen file system, ending in the file systems it
// identified; then the reading of the one the user picks into a folder tree.
#pragma once

#include <stop_token>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/fat/advance_search.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"
#include "filesystems/ntfs/ntfs_advance_search.h"
#include "filesystems/volume_range.h"

namespace qvx {

// What the scan found: the identified file systems in the order of their numbers (1, 2, ...)
// and what reading one of them needs.
struct IdentifiedFileSystems {
    PartitionFileSystem searched = PartitionFileSystem::Fat32;  // the partition type chosen
    std::vector<BootSectorRow> rows;
    fat::AdvanceScan fatScan;            // FAT16 and FAT32
    ntfs::NtfsAdvanceSearch ntfsSearch;  // NTFS
    StepOutcome outcome;                 // of the scan: stopped, sectors that could not be read
};

// Scans the range for the file systems of `range.fileSystem`. A stop identifies file systems
// from what was scanned. The error (fat::kNoFileSystemIdentified) when none was identified.
Result<IdentifiedFileSystems> advanceSearch(SectorSource& source, const VolumeRange& range,
                                            EngineObserver& observer, std::stop_token stop);

// Reads identified file system `number` (from 1) into a tree; the sectors the scan could not
// read are counted in its outcome. An error for a number that was not identified.
Result<FileSystemSearch> searchIdentifiedFileSystem(SectorSource& source,
                                                    const IdentifiedFileSystems& found, int number,
                                                    EngineObserver& observer, std::stop_token stop);

}  // namespace qvx
