// Folders whose parent folder was not found hang under the catch-all folder: their parent
// becomes its number. One procedure for FAT (root: 0) and NTFS (root: record 5).
#pragma once

#include <cstdint>
#include <vector>

#include "filesystems/found_entry.h"

namespace qvx {

// Rewrites the parent of every folder row whose parent is neither `rootNumber` nor the self
// number of a row; returns how many were moved. The catch-all row itself is never changed.
std::size_t attachLostFolders(std::vector<FoundEntry>& folders, std::uint64_t rootNumber);

}  // namespace qvx
