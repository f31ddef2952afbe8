// The folder tree of a FAT volume from its folder rows: each folder read in turn from the
// root, breadth first, naming its subfolders from its own entries and listing its files.
#pragma once

#include <stop_token>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/sector_source.h"
#include "filesystems/fat/fat_table.h"
#include "filesystems/folder_tree.h"
#include "filesystems/found_entry.h"
#include "filesystems/volume_parameters.h"

namespace qvx::fat {

struct FatTreeBuild {
    FolderTree tree;
    StepOutcome outcome;  // found: the folders placed in the tree
};

// `folders` are the rows of the directory scan after the lost-folder search (row 0 the
// catch-all). A folder that no directory names is called "DIR_n", n counting from
// `nextUnnamed` (updated), so names stay unique across searches.
FatTreeBuild buildFatTree(SectorSource& source, const VolumeParameters& volume, const FatTable& fat,
                          const std::vector<FoundEntry>& folders, int& nextUnnamed,
                          EngineObserver& observer, std::stop_token stop);

// The files and folders that one directory's entries give, as rows (files carry what locates
// their data), and the volume label where the directory holds one. `self`: the directory's first
// cluster (0 for the root).
std::vector<FoundEntry> directoryRows(SectorSource& source, const VolumeParameters& volume,
                                      const FatTable& fat, std::uint64_t self,
                                      UnreadableSectors& unreadable);

}  // namespace qvx::fat
