/*
 * Builds the NTFS folder tree from the scan's folder and file rows. TreeBuild indexes the rows by
 * parent record and grows the tree breadth first from the root record. It then places every folder
 * the root does not reach under the catch-all folder, adding that folder if no row supplied it.
 * buildNtfsTree hangs each file on the node of its parent record, or on the catch-all node. It
 * marks every node as listed and reports completion. placed_ keeps each row from being added more
 * than once, and nodeOf_ maps record numbers to nodes for the file lookup.
 */
#include "filesystems/ntfs/ntfs_tree.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "filesystems/fat/fat_texts.h"

namespace qvx::ntfs {

namespace {

class TreeBuild {
  public:
    // Indexes rows by parent. The root's own row is never added, and the catch-all row is
    // reparented to the root, so growing from the root reaches it.
    TreeBuild(const std::vector<FoundEntry>& folders, FolderTree& tree)
        : folders_(folders), tree_(tree), placed_(folders.size(), false) {
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const FoundEntry& folder = folders[i];
            if (folder.self == kNtfsRootRecord) {
                placed_[i] = true;  // the root itself is the tree's root
                continue;
            }
            // The catch-all folder is a first-level folder, as the root's child.
            const std::uint64_t parent =
                folder.self == kMiscellaneousFolderSelf ? kNtfsRootRecord : folder.parent;
            children_[parent].push_back(i);
        }
        nodeOf_[kNtfsRootRecord] = tree.root();
    }

    void build() {
        grow(tree_.root(), kNtfsRootRecord);
        // The catch-all is normally placed by the growth above. It is created here only when no
        // row for it exists.
        miscellaneous_ = nodeFor(kMiscellaneousFolderSelf);
        if (miscellaneous_ == kNoNode) {
            FoundEntry row = miscellaneousFolderRow(PartitionFileSystem::Ntfs);
            miscellaneous_ = tree_.add(tree_.root(), row);
            nodeOf_[kMiscellaneousFolderSelf] = miscellaneous_;
        }
        // Folders whose parent is not a folder, then the rings of folders that are each
        // other's parents: each goes under the catch-all folder with what hangs below it.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < folders_.size(); ++i) {
                const bool parentKnown = selfIsFolder(folders_[i].parent);
                if (!placed_[i] && (pass == 1 || !parentKnown)) {
                    place(miscellaneous_, i);
                }
            }
        }
    }

    NodeId nodeFor(std::uint64_t self) const {
        const auto it = nodeOf_.find(self);
        return it == nodeOf_.end() ? kNoNode : it->second;
    }
    NodeId miscellaneous() const { return miscellaneous_; }

  private:
    // The set of folder numbers is filled on the first call and then reused. The root counts as a
    // folder even without a row.
    bool selfIsFolder(std::uint64_t number) {
        if (selves_.empty()) {
            for (const FoundEntry& folder : folders_) {
                selves_.insert(folder.self);
            }
        }
        return number == kNtfsRootRecord || selves_.count(number) != 0;
    }

    void place(NodeId parent, std::size_t row) {
        placed_[row] = true;
        const NodeId node = tree_.add(parent, folders_[row]);
        // emplace keeps an existing mapping, so a duplicate number keeps its first node.
        nodeOf_.emplace(folders_[row].self, node);
        grow(node, folders_[row].self);
    }

    // Adds, breadth first, every unplaced folder below `node` (whose record is `self`).
    void grow(NodeId node, std::uint64_t self) {
        std::deque<std::pair<NodeId, std::uint64_t>> pending{{node, self}};
        while (!pending.empty()) {
            const auto [parentNode, parentSelf] = pending.front();
            pending.pop_front();
            const auto it = children_.find(parentSelf);
            if (it == children_.end()) {
                continue;
            }
            for (const std::size_t row : it->second) {
                // Rows already placed are skipped, which stops rings and repeated rows from being
                // added twice.
                if (placed_[row]) {
                    continue;
                }
                placed_[row] = true;
                const NodeId child = tree_.add(parentNode, folders_[row]);
                // A number met twice (a damaged volume) keeps its first folder for its files.
                nodeOf_.emplace(folders_[row].self, child);
                pending.emplace_back(child, folders_[row].self);
            }
        }
    }

    const std::vector<FoundEntry>& folders_;
    FolderTree& tree_;
    std::vector<bool> placed_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> children_;
    std::unordered_map<std::uint64_t, NodeId> nodeOf_;
    std::unordered_set<std::uint64_t> selves_;
    NodeId miscellaneous_ = kNoNode;
};

}  // namespace

FolderTree buildNtfsTree(const std::vector<FoundEntry>& folders,
                         const std::vector<FoundEntry>& files, EngineObserver& observer) {
    FolderTree tree;
    TreeBuild build(folders, tree);
    build.build();
    for (const FoundEntry& file : files) {
        // Files are looked up by parent record, so a file whose parent is a duplicate number lands
        // under that number's first folder.
        NodeId node = build.nodeFor(file.parent);
        if (node == kNoNode) {
            node = build.miscellaneous();  // its folder was not found
        }
        tree.node(node).files.push_back(file);
    }
    // Every node is marked, including the catch-all and empty folders.
    for (NodeId id = 0; id < tree.size(); ++id) {
        tree.node(id).filesListed = true;
    }
    observer.onProgress(100, fat::kCompleted);
    return tree;
}

}  // namespace qvx::ntfs
