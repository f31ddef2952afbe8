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

std::vector<std::string> folderCreationSteps(std::string_view path) {
    std::vector<std::string> steps;
    std::string growing = path.starts_with('/') ? "/" : "";
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view piece = path.substr(at, slash - at);
        at = slash + 1;
        if (piece.empty()) {
            continue;
        }
        if (!growing.empty() && !growing.ends_with('/')) {
            growing += '/';
        }
        growing += piece;
        steps.push_back(growing);
    }
    return steps;
}

}  // namespace qvx
