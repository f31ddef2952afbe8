// The raw part of the Advance Search: every sector of a range is tested for an NTFS boot
// sector, an MFT record ("FILE") and an index record ("INDX"), wherever they lie.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/sector_source.h"
#include "filesystems/ntfs/boot_sector.h"
#include "filesystems/ntfs/index_record.h"
#include "filesystems/ntfs/ntfs_file.h"

namespace qvx::ntfs {

// Sectors per read of the raw scan (512 KiB).
inline constexpr std::uint32_t kRawScanChunkSectors = 1024;

struct FoundRecord {
    NtfsFile file;          // recordNumber is the record's own when `numbered`
    bool numbered = false;  // records written since NTFS 3.1 carry their own number
    std::uint32_t recordBytes = 0;
    int fileSystem = 0;  // 1, 2, ... once its file system is known
};

struct FoundIndexBlock {
    std::uint64_t sector = 0;
    std::uint64_t directory = 0;  // the folder whose index this is (its entries' parent)
    std::uint64_t vcn = 0;
    std::vector<IndexEntry> entries;
    int fileSystem = 0;
};

struct FoundBootSector {
    std::uint64_t sector = 0;
    BootSector boot;
};

struct RawNtfsScan {
    std::vector<FoundRecord> records;  // in the order of their sectors
    std::vector<FoundIndexBlock> indexBlocks;
    std::vector<FoundBootSector> bootSectors;
    StepOutcome outcome;
};

// Scans sectors [first, end).
RawNtfsScan scanForNtfsStructures(SectorSource& source, std::uint64_t first, std::uint64_t end,
                                  EngineObserver& observer, std::stop_token stop);

}  // namespace qvx::ntfs
