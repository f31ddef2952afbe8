// The folder tree of a file-system search: index-based, so the CLI walks it directly and a Qt
// model later uses node ids as its internal ids. Node 0 is "Root"; nodes are never removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "filesystems/found_entry.h"

namespace qvx {

using NodeId = std::size_t;
inline constexpr NodeId kNoNode = std::numeric_limits<NodeId>::max();

struct TreeNode {
    NodeId id = 0;
    NodeId parent = kNoNode;  // kNoNode only for the root
    std::vector<NodeId> children;
    FoundEntry folder;              // the folder's own row (name, self, parent, date, deleted)
    std::vector<FoundEntry> files;  // the files listed in it, when it was listed
    bool filesListed = false;
};

class FolderTree {
  public:
    FolderTree();

    NodeId root() const { return 0; }
    std::size_t size() const { return nodes_.size(); }
    const TreeNode& node(NodeId id) const { return nodes_.at(id); }
    TreeNode& node(NodeId id) { return nodes_.at(id); }
    const std::vector<TreeNode>& nodes() const { return nodes_; }

    // Appends `folder` as the last child of `parent` and returns its id.
    NodeId add(NodeId parent, FoundEntry folder);

    // The names from the first-level folder down to `id`, without "Root".
    std::vector<std::string> pathNames(NodeId id) const;
    // The same joined with '/', with a leading '/'; "/" for the root.
    std::string path(NodeId id) const;

    // The node reached by following `names` from the root, or kNoNode.
    NodeId find(const std::vector<std::string>& names) const;

  private:
    std::vector<TreeNode> nodes_;
};

// The text the tree shows for its root.
inline constexpr std::string_view kTreeRootName = "Root";

}  // namespace qvx
