// The Standard Search of a FAT16 or FAT32 partition: validation (or inference), the directory
// scan, the lost-folder search and the tree with every folder's files.
#pragma once

#include <stop_token>

#include "core/engine_observer.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/fat/fat_validation.h"
#include "filesystems/file_system_search.h"

namespace qvx::fat {

// An error only when no layout could be found at all (the message is
// "Unable to calculate partition parameters"); a stop keeps what was found.
Result<FileSystemSearch> standardFatSearch(SectorSource& source, const PartitionRange& range,
                                           EngineObserver& observer, std::stop_token stop);

}  // namespace qvx::fat
