/*
 * Joins the names from tree.pathNames with '/', using them as found rather than made safe as
 * savedFolderPath does.
 */
#include "results/folder_path.h"

namespace qvx {

std::string folderPath(const FolderTree& tree, NodeId id) {
    std::string path;
    for (const std::string& name : tree.pathNames(id)) {
        if (!path.empty() && !path.ends_with('/')) {
            path += '/';
        }
        path += name;
    }
    return path;
}

}  // namespace qvx
