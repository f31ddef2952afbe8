// Where a listed file's bytes lie, for whichever file system the search read: the one entry
// point for saving and opening a found file.
#pragma once

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_data.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"

namespace qvx {

// The plan for `file`'s data, or an error that concerns this file only. `source` is read only
// for NTFS data that must be decompressed.
Result<FileDataPlan> planFileData(SectorSource& source, const FileSystemSearch& search,
                                  const FoundEntry& file);

}  // namespace qvx
