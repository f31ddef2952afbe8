// Paths of found folders: the text shown as "Current Folder", and the folders to create one
// after the other before a file is written below a destination.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "filesystems/folder_tree.h"

namespace qvx {

// The names from the first folder below "Root" down to `id`, each followed by '/' unless it
// already ends with one: Photos under Dir1 gives Dir1/Photos. The root gives an empty path.
std::string folderPath(const FolderTree& tree, NodeId id);

// The folders to create, in order, so that every folder along `path` exists: /a/b gives /a
// and /a/b; a relative a/b gives a and a/b. Empty pieces (a doubled or trailing '/') add no
// step, and the leading '/' of an absolute path is kept, so the folders never land relative
// to the working directory.
std::vector<std::string> folderCreationSteps(std::string_view path);

}  // namespace qvx
