// Where a FAT file's bytes lie: its chain for a live file, and for a deleted file (or a chain
// that ends before the file does) the clusters that follow over those the FAT marks free.
#pragma once

#include "core/error.h"
#include "filesystems/fat/fat_table.h"
#include "filesystems/file_data.h"
#include "filesystems/file_data_locator.h"
#include "filesystems/volume_parameters.h"

namespace qvx::fat {

// The plan for a FatChainData or FatFreeClusterData locator. An empty file (size 0) has an
// empty plan; a first cluster outside the volume, or too few clusters left in the volume to
// gather the size, is an error for that file only.
Result<FileDataPlan> planFatFile(const VolumeParameters& volume, const FatTable& fat,
                                 const FileDataLocator& locator);

}  // namespace qvx::fat
