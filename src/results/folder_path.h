// The path of a found folder, as "Current Folder" shows it and as it is recreated below a
// destination. (Folders are created by the one writer, OutputFolder::subfolders, which follows
// no link on the way.)
#pragma once

#include <string>

#include "filesystems/folder_tree.h"

namespace qvx {

// The names from the first folder below "Root" down to `id`, each followed by '/' unless it
// already ends with one: Photos under Dir1 gives Dir1/Photos. The root gives an empty path.
std::string folderPath(const FolderTree& tree, NodeId id);

}  // namespace qvx
