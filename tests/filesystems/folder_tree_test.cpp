/*
 * Checks that FolderTree builds paths and lookups from parent links, that the catch-all folder row
 * has fixed fields for FAT and NTFS, and how VolumeParameters::clusterSector maps cluster numbers
 * to sectors and rejects those outside the volume.
 */
#include "filesystems/folder_tree.h"
#include "filesystems/volume_parameters.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// Builds a minimal folder row with only its name, its own number in self, and the Folder type.
FoundEntry folder(std::string name, std::uint64_t self) {
    FoundEntry row;
    row.name = std::move(name);
    row.self = self;
    row.type = EntryType::Folder;
    return row;
}

TEST(FolderTree, PathsAndLookupFollowTheParentsNotTheOrderOfAdding) {
    FolderTree tree;
    const NodeId photos = tree.add(tree.root(), folder("Photos", 3));
    // The catch-all is added after Photos, yet paths still follow parents, not the order of
    // adding.
    const NodeId misc = tree.add(tree.root(), miscellaneousFolderRow(PartitionFileSystem::Fat32));
    const NodeId summer = tree.add(photos, folder("Sommer 2024", 9));
    const NodeId lost = tree.add(misc, folder("DIR_1", 40));

    EXPECT_EQ(tree.node(tree.root()).folder.name, "Root");
    EXPECT_EQ(tree.path(tree.root()), "/");
    EXPECT_EQ(tree.path(summer), "/Photos/Sommer 2024");
    EXPECT_EQ(tree.path(lost), "/QVX_Miscellaneous/DIR_1");
    EXPECT_EQ(tree.node(photos).children, std::vector<NodeId>{summer});
    EXPECT_EQ(tree.find({"Photos", "Sommer 2024"}), summer);
    // An empty path finds the root; an unknown name gives kNoNode.
    EXPECT_EQ(tree.find({}), tree.root());
    EXPECT_EQ(tree.find({"Photos", "Winter"}), kNoNode);
}

TEST(FolderTree, CatchAllRowHasTheFixedNumbers) {
    const FoundEntry fat = miscellaneousFolderRow(PartitionFileSystem::Fat16);
    EXPECT_EQ(fat.self, 0x0FFFFFFFu);
    EXPECT_EQ(fat.parent, 0u);
    EXPECT_EQ(fat.attr, 16u);
    EXPECT_EQ(miscellaneousFolderRow(PartitionFileSystem::Ntfs).parent, 5u);
}

TEST(VolumeParameters, ClusterSectorIsCheckedAgainstTheVolume) {
    VolumeParameters fat;
    fat.fileSystem = PartitionFileSystem::Fat32;
    fat.sectorsPerCluster = 8;
    fat.dataStart = 10'000;
    fat.clusterCount = 100;
    // The sector is dataStart + (cluster − 2) × 8. Cluster 5 gives 10,024, and cluster 101, the
    // last of 100 clusters counted from 2, gives 10,792. cluster0Start is 10,000 − 16 = 9,984.
    EXPECT_EQ(fat.clusterSector(2), 10'000u);
    EXPECT_EQ(fat.clusterSector(5), 10'024u);
    EXPECT_EQ(fat.clusterSector(101), 10'792u);
    EXPECT_FALSE(fat.clusterSector(0));
    EXPECT_FALSE(fat.clusterSector(1));
    EXPECT_FALSE(fat.clusterSector(102));
    EXPECT_FALSE(fat.clusterSector(UINT64_MAX));
    EXPECT_EQ(fat.cluster0Start(), 9'984);

    VolumeParameters ntfs;
    ntfs.fileSystem = PartitionFileSystem::Ntfs;
    ntfs.sectorsPerCluster = 8;
    ntfs.dataStart = 2048;
    ntfs.clusterCount = UINT64_MAX;
    // NTFS numbers clusters from 0, so cluster 0 is dataStart itself.
    EXPECT_EQ(ntfs.clusterSector(0), 2048u);
    EXPECT_FALSE(ntfs.clusterSector(UINT64_MAX / 4));  // would wrap
}

}  // namespace
}  // namespace qvx
