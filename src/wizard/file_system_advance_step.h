// The Advance Search as the wizard's workers run it: first the raw scan of the chosen sectors
// for FAT or NTFS structures, ending in the list of identified file systems; then, for the one
// the user picks, the reading of its folders and files into a tree. Both run on the step
// worker; a stop keeps what was found.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/fat/advance_search.h"
#include "filesystems/found_entry.h"
#include "filesystems/ntfs/ntfs_advance_search.h"
#include "wizard/file_system_partition_page.h"
#include "wizard/file_system_search_step.h"
#include "wizard/step_worker.h"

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

struct AdvanceSearchEnd {
    AdvanceSearchEnd() = default;
    explicit AdvanceSearchEnd(Error failure) : error(std::move(failure)) {}

    // Null when nothing could be identified (`error` says so) or the range could not be read.
    std::shared_ptr<const IdentifiedFileSystems> found;
    std::optional<Error> error;
};

StepWorker::Step<std::monostate, AdvanceSearchEnd> advanceSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume);

// Reads identified file system `number` (from 1) into a tree.
StepWorker::Step<std::monostate, FileSystemSearchEnd> identifiedFileSystemStep(
    std::shared_ptr<SectorSource> source, std::shared_ptr<const IdentifiedFileSystems> found,
    int number);

}  // namespace qvx
