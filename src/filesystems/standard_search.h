// The Standard Search of a chosen volume, whichever front end runs it: the search of the
// volume's file system (FAT16, FAT32 or NTFS) over its sectors.
#pragma once

#include <stop_token>

#include "core/engine_observer.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_system_search.h"
#include "filesystems/volume_range.h"

namespace qvx {

// A stopped search gives what it found; an error when the volume gives no layout to read.
Result<FileSystemSearch> standardSearch(SectorSource& source, const VolumeRange& volume,
                                        EngineObserver& observer, std::stop_token stop);

}  // namespace qvx
