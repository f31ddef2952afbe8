// The Standard Search of an NTFS partition: validation, the MFT scan, the lost-folder search
// and the tree with every folder's files.
#pragma once

#include <cstdint>
#include <stop_token>

#include "core/engine_observer.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_system_search.h"

namespace qvx::ntfs {

// `endSector` is the first sector after the partition. An error when neither boot sector
// describes a volume whose MFT is there; a stop keeps what was found.
Result<FileSystemSearch> standardNtfsSearch(SectorSource& source, std::uint64_t firstSector,
                                            std::uint64_t endSector, EngineObserver& observer,
                                            std::stop_token stop);

}  // namespace qvx::ntfs
