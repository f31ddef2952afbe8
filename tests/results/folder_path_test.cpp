#include "results/folder_path.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

FoundEntry folderNamed(std::string name) {
    FoundEntry entry;
    entry.name = std::move(name);
    entry.type = EntryType::Folder;
    return entry;
}

TEST(FolderPath, NamesBelowRootNearestLast) {
    FolderTree tree;
    const NodeId dir1 = tree.add(tree.root(), folderNamed("Dir1"));
    const NodeId photos = tree.add(dir1, folderNamed("Photos"));
    const NodeId deeper = tree.add(photos, folderNamed("2009 March"));
    EXPECT_EQ(folderPath(tree, tree.root()), "");
    EXPECT_EQ(folderPath(tree, dir1), "Dir1");
    EXPECT_EQ(folderPath(tree, photos), "Dir1/Photos");
    EXPECT_EQ(folderPath(tree, deeper), "Dir1/Photos/2009 March");
}

}  // namespace
}  // namespace qvx
