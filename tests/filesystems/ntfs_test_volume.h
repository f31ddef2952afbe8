// NTFS test volumes (fixtures/ntfs_image.h) searched by the engine like a user's disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine_observer.h"
#include "filesystems/folder_tree.h"
#include "filesystems/ntfs/mft_scan.h"
#include "filesystems/volume_parameters.h"
#include "fixtures/disk_image.h"
#include "fixtures/ntfs_image.h"

namespace qvx::test {

// What the Standard Search gives for the volume at sector `first` of an image.
struct SearchedVolume {
    VolumeParameters volume;
    FolderTree tree;
    std::vector<std::string> notices;
};
::testing::AssertionResult searchVolume(SectorSource& source, std::uint64_t first,
                                        std::uint64_t end, SearchedVolume& out,
                                        EngineObserver& observer = silentObserver());

// Every file of the tree by its path ("/Docs/a.txt"; the catch-all folder's by
// "/QVX_Miscellaneous/...").
std::map<std::string, const FoundEntry*> filesByPath(const FolderTree& tree);

// The bytes of `locator` as saving gets them: its plan, copied; the error of either.
Result<FileBytes> savedBytes(SectorSource& source, const VolumeParameters& volume,
                             const FileDataLocator& locator);

// The bytes of a found file as saving gets them (its plan, copied); a failure is noted.
FileBytes readFound(SectorSource& source, const VolumeParameters& volume, const FoundEntry& entry);

}  // namespace qvx::test
