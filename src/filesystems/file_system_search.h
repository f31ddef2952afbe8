// What a file-system search leaves: the volume it read, the folder tree with every folder's
// files, and the engine-step outcome. The CLI and the wizard both start from this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/engine_step.h"
#include "filesystems/folder_tree.h"
#include "filesystems/volume_parameters.h"

namespace qvx {

namespace fat {
class FatTable;
}

struct FileSystemSearch {
    ActiveFileSystem active;
    FolderTree tree;
    StepOutcome outcome;
    // Things the user is told beside the tree ("Unable to calculate partition parameters").
    std::vector<std::string> notices;
    // FAT volumes: the FAT the search read, which file data is planned with.
    std::shared_ptr<const fat::FatTable> fatTable;
};

}  // namespace qvx
