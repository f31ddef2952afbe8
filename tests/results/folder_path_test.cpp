/*
 * Checks that folderPath joins the folder names from just below the root down to the node with
 * "/". The root itself gives an empty string, and spaces within names are kept.
 */
#include "results/folder_path.h"

#include <gtest/gtest.h>

#include "found_entries.h"

namespace qvx {
namespace {

TEST(FolderPath, NamesBelowRootNearestLast) {
    FolderTree tree;
    const NodeId dir1 = tree.add(tree.root(), test::folderEntry("Dir1"));
    const NodeId photos = tree.add(dir1, test::folderEntry("Photos"));
    const NodeId deeper = tree.add(photos, test::folderEntry("2009 March"));
    EXPECT_EQ(folderPath(tree, tree.root()), "");
    EXPECT_EQ(folderPath(tree, dir1), "Dir1");
    EXPECT_EQ(folderPath(tree, photos), "Dir1/Photos");
    EXPECT_EQ(folderPath(tree, deeper), "Dir1/Photos/2009 March");
}

}  // namespace
}  // namespace qvx
