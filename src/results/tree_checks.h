// The check marks by which the user picks folders to save: unchecked, checked or partly
// checked, passed down to every descendant and recomputed up to the root.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "filesystems/folder_tree.h"

namespace qvx {

enum class CheckState : std::uint8_t { Unchecked, Checked, PartlyChecked };

// The shape the marks need: a tree of nodes 0 .. size()-1 by index.
class TreeLinks {
  public:
    virtual ~TreeLinks() = default;
    virtual std::size_t size() const = 0;
    virtual NodeId parentOf(NodeId id) const = 0;  // kNoNode for a root
    virtual std::span<const NodeId> childrenOf(NodeId id) const = 0;
};

// The folder tree of a file-system search seen through TreeLinks.
class FolderTreeLinks final : public TreeLinks {
  public:
    explicit FolderTreeLinks(const FolderTree& tree) : tree_(tree) {}
    std::size_t size() const override { return tree_.size(); }
    NodeId parentOf(NodeId id) const override { return tree_.node(id).parent; }
    std::span<const NodeId> childrenOf(NodeId id) const override { return tree_.node(id).children; }

  private:
    const FolderTree& tree_;
};

// The marks of every node of one tree; a node never marked is unchecked. Walks are bounded by
// the tree's size, so links that loop (a damaged tree) end the walk instead of hanging it.
class TreeChecks {
  public:
    explicit TreeChecks(const TreeLinks& links) : links_(links) {}

    CheckState state(NodeId id) const;

    // A click on the node's check box: a checked node and all below it become unchecked,
    // any other becomes checked with all below it. Each ancestor is then recomputed from its
    // children: after a check it is checked when all its children are, after an uncheck
    // unchecked when all its children are, and partly checked otherwise. Returns the nodes
    // whose mark changed, the clicked one first.
    std::vector<NodeId> toggle(NodeId id);

    // The nodes that are checked themselves, in id order (parents before their children).
    std::vector<NodeId> checkedNodes() const;

    // Forgets every mark: a new search built a new tree.
    void clear() { states_.clear(); }

  private:
    bool set(NodeId id, CheckState state, std::vector<NodeId>& changed);

    const TreeLinks& links_;
    std::vector<CheckState> states_;
};

}  // namespace qvx
