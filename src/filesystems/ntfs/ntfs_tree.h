// The folder tree of an NTFS volume, built from the folder and file rows of its scan: the
// root directory (record 5) is the tree's root, every folder hangs under its parent, and
// folders and files that cannot be reached from the root go under "QVX_Miscellaneous".
#pragma once

#include <vector>

#include "core/engine_observer.h"
#include "filesystems/folder_tree.h"
#include "filesystems/found_entry.h"

namespace qvx::ntfs {

// `folders` holds the catch-all row (self 0x0FFFFFFF) among them; every node's files are
// listed (TreeNode::filesListed).
FolderTree buildNtfsTree(const std::vector<FoundEntry>& folders,
                         const std::vector<FoundEntry>& files, EngineObserver& observer);

}  // namespace qvx::ntfs
