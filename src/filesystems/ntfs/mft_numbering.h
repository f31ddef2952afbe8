// What the Advance Search works out from the structures the raw scan found: a number for
// every MFT record, and the NTFS file systems the folders belong to (one per boot sector that
// leads to an MFT, and others inferred from pairs of folders and their index blocks).
#pragma once

#include <cstdint>
#include <vector>

#include "core/engine_observer.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/ntfs/raw_search.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

// Records that do not carry their own number get one: a folder from the index entry that
// names it (same name, parent and creation time), any other from the record before it.
void assignRecordNumbers(RawNtfsScan& scan, EngineObserver& observer);

struct IdentifiedNtfs {
    std::uint64_t bootSector = 0;  // 0 for a file system inferred from its folders
    VolumeParameters volume;
    std::size_t folders = 0;  // folders whose index blocks lie where this volume puts them
};

// Groups the folders into file systems (marking FoundRecord::fileSystem and
// FoundIndexBlock::fileSystem with 1, 2, ...). Inferred file systems reach to `end`.
std::vector<IdentifiedNtfs> identifyFileSystems(SectorSource& source, RawNtfsScan& scan,
                                                std::uint64_t first, std::uint64_t end,
                                                EngineObserver& observer,
                                                UnreadableSectors& unreadable);

}  // namespace qvx::ntfs
