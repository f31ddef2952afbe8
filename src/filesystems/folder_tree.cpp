/*
 * Keeps a search's folder tree in a vector indexed by NodeId. Node 0 is the root, made by the
 * constructor. add only appends, so a child's id is always greater than its parent's. pathNames
 * walks parent links up to the root, path joins those names, and find walks down from the root by
 * name.
 */
#include "filesystems/folder_tree.h"

#include <algorithm>
#include <utility>

namespace qvx {

// The root keeps the default id 0 and the parent kNoNode; it is the only node with that parent.
FolderTree::FolderTree() {
    TreeNode root;
    root.folder.name = std::string(kTreeRootName);
    root.folder.type = EntryType::Folder;
    nodes_.push_back(std::move(root));
}

// The new id is the vector's size before the append. The parent is looked up with at() before
// anything is added, so a bad parent throws and leaves the tree unchanged.
NodeId FolderTree::add(NodeId parent, FoundEntry folder) {
    const NodeId id = nodes_.size();
    TreeNode node;
    node.id = id;
    node.parent = parent;
    node.folder = std::move(folder);
    nodes_.at(parent).children.push_back(id);
    nodes_.push_back(std::move(node));
    return id;
}

std::vector<std::string> FolderTree::pathNames(NodeId id) const {
    std::vector<std::string> names;
    // Parents always have smaller ids, so this walk ends within size() steps.
    for (NodeId at = id; at != root() && at < nodes_.size() && names.size() < nodes_.size();
         at = nodes_[at].parent) {
        names.push_back(nodes_[at].folder.name);
    }
    // Names are gathered from the node upward and then reversed. Example: Root→"a"→"b" gives
    // "b","a", then "a","b", so path is "/a/b".
    std::reverse(names.begin(), names.end());
    return names;
}

std::string FolderTree::path(NodeId id) const {
    std::string text;
    for (const std::string& name : pathNames(id)) {
        text += '/';
        text += name;
    }
    return text.empty() ? "/" : text;
}

// Among siblings with the same name, the first added wins. Empty `names` returns the root.
NodeId FolderTree::find(const std::vector<std::string>& names) const {
    NodeId at = root();
    for (const std::string& name : names) {
        const auto& children = nodes_[at].children;
        const auto match = std::find_if(children.begin(), children.end(), [&](NodeId child) {
            return nodes_[child].folder.name == name;
        });
        if (match == children.end()) {
            return kNoNode;
        }
        at = *match;
    }
    return at;
}

}  // namespace qvx
