// The Advance Search for FAT: every sector of a range is read for FAT boot sectors and for
// directory starts; the analysis then names the file systems that explain the directories
// (phase 1: by a boot sector; phase 2: by two directories that agree on a layout), and one of
// them is read into a folder tree.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/bytes.h"
#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/fat/fat_validation.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"

namespace qvx::fat {

// Sectors per read of the Advance scan (512 KiB).
inline constexpr std::uint32_t kAdvanceChunkSectors = 1024;

inline constexpr std::string_view kAnalysingPhase1 =
    "Analyzing The Data For File Systems Phase 1 \\ 2   ...";
inline constexpr std::string_view kAnalysingPhase2 =
    "Analyzing The Data For File Systems Phase 2 \\ 2   ...";
inline constexpr std::string_view kNoFileSystemIdentified =
    "No File System could be identified. Click on 'Back' button to select another Partition.";

// The boot-sector row a sane FAT boot sector at `sector` gives (its TotalSectors column holds
// the volume's end); nothing for other sectors and for insane ones.
std::optional<BootSectorRow> bootSectorRow(ByteSpan bytes, std::uint64_t sector,
                                           std::uint64_t diskSectors);

struct AdvanceScan {
    std::vector<BootSectorRow> bootSectors;
    std::vector<DirectoryClusterRow> directories;
    StepOutcome outcome;
};

AdvanceScan advanceFatScan(SectorSource& source, std::uint64_t firstSector, std::uint64_t endSector,
                           EngineObserver& observer, std::stop_token stop);

// Fills each directory row's File System column and returns the identified file systems in
// the order of their numbers (1, 2, ...). `selected` names the file systems phase 2 infers.
std::vector<BootSectorRow> analyseFileSystems(AdvanceScan& scan, PartitionFileSystem selected,
                                              EngineObserver& observer);

// Reads identified file system `number` (1-based) into a folder tree: its directory rows
// become folder rows, its FATs are looked for when no boot sector gave them.
Result<FileSystemSearch> readIdentifiedFileSystem(SectorSource& source, const AdvanceScan& scan,
                                                  const std::vector<BootSectorRow>& identified,
                                                  int number, EngineObserver& observer,
                                                  std::stop_token stop);

}  // namespace qvx::fat
