// The Advance Search of an NTFS range: the raw scan for boot sectors, MFT records and index
// records, numbering, the file systems they make up, and the tree of the one the user picks.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/engine_observer.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"
#include "filesystems/ntfs/mft_numbering.h"
#include "filesystems/ntfs/raw_search.h"

namespace qvx::ntfs {

struct NtfsAdvanceSearch {
    RawNtfsScan scan;
    std::vector<IdentifiedNtfs> fileSystems;  // file system n is fileSystems[n - 1]
};

// Scans sectors [first, end). When no file system can be identified the error's message is
// "No File System could be identified. Click on 'Back' button to select another Partition."
// A stop keeps what was found and identifies file systems from it.
Result<NtfsAdvanceSearch> advanceNtfsSearch(SectorSource& source, std::uint64_t first,
                                            std::uint64_t end, EngineObserver& observer,
                                            std::stop_token stop);

// The identified file systems as the table of identified file systems shows them: the
// volume's first sector, its cluster size and its end.
std::vector<BootSectorRow> identifiedRows(const NtfsAdvanceSearch& search);

// The folders and files of identified file system `number` (from 1) as a tree; records met
// more than once (the MFT mirror's copies) are listed once.
FileSystemSearch advanceNtfsTree(const NtfsAdvanceSearch& search, std::size_t number,
                                 EngineObserver& observer);

}  // namespace qvx::ntfs
