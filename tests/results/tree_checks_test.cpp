/*
 * Tests TreeChecks, which keeps a three-state check mark for each node of a tree reached through
 * TreeLinks. Toggling a node sets it and everything below it, then each ancestor becomes Checked,
 * PartlyChecked or Unchecked from the states of its children. toggle returns the nodes whose state
 * changed, and checkedNodes lists only the fully checked ones. The last tests use links whose
 * parent chain and child lists loop, and a chain 200000 folders deep that must be walked without
 * recursion.
 */
#include "results/tree_checks.h"

#include <gtest/gtest.h>

#include "found_entries.h"

namespace qvx {
namespace {

using enum CheckState;

// Root
// ├── A
// │   ├── A1
// │   │   └── A1x
// │   └── A2
// └── B
struct SmallTree : ::testing::Test {
    // Members are built in declaration order, so the whole tree exists before links and checks are
    // made over it.
    FolderTree tree;
    NodeId a = tree.add(tree.root(), test::folderEntry("A"));
    NodeId a1 = tree.add(a, test::folderEntry("A1"));
    NodeId a1x = tree.add(a1, test::folderEntry("A1x"));
    NodeId a2 = tree.add(a, test::folderEntry("A2"));
    NodeId b = tree.add(tree.root(), test::folderEntry("B"));
    FolderTreeLinks links{tree};
    TreeChecks checks{links};

    std::vector<CheckState> all() const {
        std::vector<CheckState> states;
        // States are read by id starting from 0, so each States list assumes ids follow the order
        // of the add calls: Root 0, A 1, A1 2, A1x 3, A2 4, B 5.
        for (NodeId id = 0; id < tree.size(); ++id) {
            states.push_back(checks.state(id));
        }
        return states;
    }
};

using States = std::vector<CheckState>;  // Root, A, A1, A1x, A2, B

TEST_F(SmallTree, NothingIsCheckedAtFirst) {
    EXPECT_EQ(all(), (States{Unchecked, Unchecked, Unchecked, Unchecked, Unchecked, Unchecked}));
    EXPECT_TRUE(checks.checkedNodes().empty());
}

TEST_F(SmallTree, CheckingAFolderWithAnUncheckedSiblingMakesItsParentsPartlyChecked) {
    const auto changed = checks.toggle(a1);
    EXPECT_EQ(all(),
              (States{PartlyChecked, PartlyChecked, Checked, Checked, Unchecked, Unchecked}));
    // The toggled node comes first, then its descendants, then its ancestors from the nearest up
    // to the root.
    EXPECT_EQ(changed, (std::vector<NodeId>{a1, a1x, a, tree.root()}));
    // Partly checked ancestors are not listed.
    EXPECT_EQ(checks.checkedNodes(), (std::vector<NodeId>{a1, a1x}));
}

TEST_F(SmallTree, CheckingTheLastUncheckedChildChecksTheParent) {
    checks.toggle(a1);
    checks.toggle(a2);
    EXPECT_EQ(all(), (States{PartlyChecked, Checked, Checked, Checked, Checked, Unchecked}));
    checks.toggle(b);
    EXPECT_EQ(all(), (States{Checked, Checked, Checked, Checked, Checked, Checked}));
}

TEST_F(SmallTree, UncheckingTheLastCheckedChildUnchecksTheParents) {
    checks.toggle(a2);
    EXPECT_EQ(all(),
              (States{PartlyChecked, PartlyChecked, Unchecked, Unchecked, Checked, Unchecked}));
    checks.toggle(a2);
    EXPECT_EQ(all(), (States{Unchecked, Unchecked, Unchecked, Unchecked, Unchecked, Unchecked}));
}

TEST_F(SmallTree, UncheckingAnOnlyChildUnchecksItsParentAndLeavesTheRestPartlyChecked) {
    checks.toggle(tree.root());
    EXPECT_EQ(all(), (States{Checked, Checked, Checked, Checked, Checked, Checked}));
    // A1x is the only child of A1, so A1 turns Unchecked with it, while A still has a checked A2
    // and becomes PartlyChecked.
    checks.toggle(a1x);
    EXPECT_EQ(all(),
              (States{PartlyChecked, PartlyChecked, Unchecked, Unchecked, Checked, Checked}));
    EXPECT_EQ(checks.checkedNodes(), (std::vector<NodeId>{a2, b}));
}

TEST_F(SmallTree, APartlyCheckedFolderBecomesCheckedWithEverythingBelowIt) {
    checks.toggle(a1x);
    ASSERT_EQ(checks.state(a), PartlyChecked);
    // Toggling a partly checked node checks it and its whole subtree, and toggling it again clears
    // them all.
    checks.toggle(a);
    EXPECT_EQ(all(), (States{PartlyChecked, Checked, Checked, Checked, Checked, Unchecked}));
    checks.toggle(a);
    EXPECT_EQ(all(), (States{Unchecked, Unchecked, Unchecked, Unchecked, Unchecked, Unchecked}));
}

TEST_F(SmallTree, NodesOutsideTheTreeChangeNothing) {
    // tree.size() is one past the last id.
    EXPECT_TRUE(checks.toggle(tree.size()).empty());
    EXPECT_TRUE(checks.toggle(kNoNode).empty());
    EXPECT_EQ(checks.state(kNoNode), Unchecked);
}

// Links that a damaged tree could give: a parent chain and a child list that loop.
class LoopingLinks final : public TreeLinks {
  public:
    std::size_t size() const override { return 3; }
    // Parents run 0 to 1 to 2 and back to 0, and each node's single child is the node whose parent
    // it is: 0 has 2, 1 has 0, 2 has 1.
    NodeId parentOf(NodeId id) const override { return (id + 1) % 3; }
    std::span<const NodeId> childrenOf(NodeId id) const override {
        return std::span(children_).subspan(id, 1);
    }

  private:
    std::vector<NodeId> children_{2, 0, 1};
};

TEST(TreeChecksOnDamagedLinks, LoopsEndTheWalk) {
    LoopingLinks links;
    TreeChecks checks(links);
    // Toggling node 0 reaches every node, and the walk must stop when the loop leads back to a
    // node it has already visited.
    checks.toggle(0);
    for (NodeId id = 0; id < 3; ++id) {
        EXPECT_EQ(checks.state(id), Checked) << id;
    }
    checks.toggle(1);
    for (NodeId id = 0; id < 3; ++id) {
        EXPECT_EQ(checks.state(id), Unchecked) << id;
    }
}

TEST(TreeChecksOnADeepTree, AChainOfManyFoldersIsWalkedWithoutRecursion) {
    FolderTree tree;
    NodeId at = tree.root();
    for (int depth = 0; depth < 200'000; ++depth) {
        at = tree.add(at, test::folderEntry("d"));
    }
    FolderTreeLinks links(tree);
    TreeChecks checks(links);
    // Toggling the root changes every node. Toggling the deepest node also changes every node,
    // because each ancestor has only that chain below it and so turns Unchecked.
    EXPECT_EQ(checks.toggle(tree.root()).size(), tree.size());
    EXPECT_EQ(checks.toggle(at).size(), tree.size());
    EXPECT_EQ(checks.state(tree.root()), Unchecked);
}

}  // namespace
}  // namespace qvx
