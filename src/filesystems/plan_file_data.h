// Where a listed file's bytes lie, for whichever file system the search read: the one entry
// point for saving and opening a found file.
#pragma once

#include "core/error.h"
#include "filesystems/file_data.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"

namespace qvx {

// The plan for `file`'s data, or an error that concerns this file only.
Result<FileDataPlan> planFileData(const FileSystemSearch& search, const FoundEntry& file);

// NTFS: runs of clusters (sparse runs as zeros) turned into sector extents.
Result<FileDataPlan> planRunsData(const VolumeParameters& volume, const NtfsRunsData& runs);

}  // namespace qvx
