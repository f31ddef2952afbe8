/*
 * Checks folderListing, which turns one node of a FolderTree into file-list rows: subfolders
 * first, then the node's files. Each row has a name, a type text, date and time texts, sortable
 * keys and hidden values. The texts depend on the file system passed: FAT words for FAT, file
 * times for NTFS, and FAT16-root type texts only in a FAT16 root, while the catch-all folder shows
 * the clock's time. Listing a folder also writes its deleted mark into its subfolders' nodes, so
 * the mark reaches deeper folders only as each level is listed.
 */
#include "results/folder_listing.h"

#include <gtest/gtest.h>

#include "found_entries.h"

namespace qvx {
namespace {

using enum PartitionFileSystem;

// The clock at listing time; its seconds reach the time key although the time text drops them.
const CalendarTime kNow{2009, 3, 7, 9, 5, 3};

// Root: QVX_Miscellaneous, DCIM (deleted, with 100CANON below it and Sub below that), Docs;
// files in the root and in DCIM.
struct FatVolume {
    FolderTree tree;
    // folderEntry takes name, self, parent and a deleted flag; only DCIM is deleted, and Dir12
    // sits under the catch-all folder with parent 77.
    NodeId misc = tree.add(tree.root(), miscellaneousFolderRow(Fat16));
    NodeId dcim = tree.add(tree.root(), test::folderEntry("DCIM", 3, 0, true));
    NodeId canon = tree.add(dcim, test::folderEntry("100CANON", 4, 3));
    NodeId sub = tree.add(canon, test::folderEntry("Sub", 9, 4));
    NodeId docs = tree.add(tree.root(), test::folderEntry("Docs", 5, 0));
    NodeId lost = tree.add(misc, test::folderEntry("Dir12", 40, 77));

    FatVolume() {
        tree.node(tree.root()).files = {test::fileEntry("archive.zip", 6, 1234),
                                        test::fileEntry("SETTINGS.REG", 7, 9)};
        // 4,294,967,295 is the largest 32-bit size and must print in full.
        tree.node(dcim).files = {test::fileEntry("_MG_0001.JPG", 8, 4'294'967'295ull)};
    }
};

TEST(FolderListing, SubfoldersFirstThenFilesWithTheirColumns) {
    FatVolume volume;
    const auto rows = folderListing(volume.tree, volume.tree.root(), Fat16, kNow);
    // The three root folders in the order they were added, then the two root files.
    ASSERT_EQ(rows.size(), 5u);

    EXPECT_EQ(rows[0].name, "QVX_Miscellaneous");
    EXPECT_EQ(rows[0].type, "FOLDER");
    EXPECT_EQ(rows[0].date, "07-MAR-2009");  // the clock's date, not the row's
    EXPECT_EQ(rows[0].time, "09:05");
    // Keys are year×10000 + month×100 + day and hour×10000 + minute×100 + second, so 09:05:03
    // gives 90503.
    EXPECT_EQ(rows[0].dateKey, 20090307);
    EXPECT_EQ(rows[0].timeKey, 90503);

    EXPECT_EQ(rows[1].name, "DCIM");
    EXPECT_EQ(rows[1].type, "Deleted FOLDER");
    EXPECT_EQ(rows[1].sizeText(), "0");
    EXPECT_EQ(rows[1].date, "01-FEB-2003");
    EXPECT_EQ(rows[1].time, "13:07");
    EXPECT_EQ(rows[1].dateKey, 20030201);
    EXPECT_EQ(rows[1].timeKey, 130700);
    // A FAT folder's hidden values are its self value 3, its parent value 0 and its tree node;
    // folder is the node that opening the row lists.
    EXPECT_EQ(rows[1].hidden[0], 3u);
    EXPECT_EQ(rows[1].hidden[1], 0u);
    EXPECT_EQ(rows[1].hidden[2], volume.dcim);
    EXPECT_EQ(rows[1].folder, volume.dcim);

    EXPECT_EQ(rows[2].name, "Docs");
    EXPECT_EQ(rows[2].type, "FOLDER");

    EXPECT_EQ(rows[3].name, "archive.zip");
    EXPECT_FALSE(rows[3].isFolder());
    EXPECT_EQ(rows[3].type, "Compressed File");  // the FAT16 root's text
    EXPECT_EQ(rows[3].sizeText(), "1234");
    EXPECT_EQ(rows[3].date, "07-MAR-2009");
    EXPECT_EQ(rows[3].time, "09:05");
    // A FAT file carries only its self value, here first cluster 6; fileIndex is its place in the
    // node's files.
    EXPECT_EQ(rows[3].hidden[0], 6u);
    EXPECT_FALSE(rows[3].hidden[1].has_value());
    EXPECT_FALSE(rows[3].hidden[2].has_value());
    EXPECT_EQ(rows[3].folder, volume.tree.root());
    EXPECT_EQ(rows[3].fileIndex, 0u);
    EXPECT_EQ(rows[4].type, "Windows Registry file");
    EXPECT_EQ(rows[4].fileIndex, 1u);
}

TEST(FolderListing, TheFat16RootTextsOnlyInTheFat16Root) {
    FatVolume volume;
    // The same zip reads "Winzip File" in a FAT32 root and in a FAT16 subfolder.
    EXPECT_EQ(folderListing(volume.tree, volume.tree.root(), Fat32, kNow)[3].type, "Winzip File");
    volume.tree.node(volume.docs).files = {test::fileEntry("archive.zip", 6, 1)};
    EXPECT_EQ(folderListing(volume.tree, volume.docs, Fat16, kNow)[0].type, "Winzip File");
}

TEST(FolderListing, TheDeletedMarkPassesDownAsFoldersAreListed) {
    FatVolume volume;
    auto& tree = volume.tree;
    ASSERT_FALSE(tree.node(volume.canon).folder.deleted);

    // Listing DCIM copies its deleted mark onto 100CANON's node.
    const auto inDcim = folderListing(tree, volume.dcim, Fat16, kNow);
    ASSERT_EQ(inDcim.size(), 2u);
    EXPECT_EQ(inDcim[0].type, "Deleted FOLDER");
    EXPECT_TRUE(tree.node(volume.canon).folder.deleted);
    EXPECT_FALSE(tree.node(volume.sub).folder.deleted);  // not listed yet
    EXPECT_EQ(inDcim[1].name, "_MG_0001.JPG");
    EXPECT_EQ(inDcim[1].sizeText(), "4294967295");

    EXPECT_EQ(folderListing(tree, volume.canon, Fat16, kNow)[0].type, "Deleted FOLDER");
    EXPECT_TRUE(tree.node(volume.sub).folder.deleted);
    // Docs is not below DCIM, so it stays unmarked.
    EXPECT_FALSE(tree.node(volume.docs).folder.deleted);
}

TEST(FolderListing, TheCatchAllFolderListsItsSubfoldersThenTheFilesWhoseFolderIsGone) {
    FatVolume volume;
    const auto fat = folderListing(volume.tree, volume.misc, Fat16, kNow);
    ASSERT_EQ(fat.size(), 1u);
    EXPECT_EQ(fat[0].name, "Dir12");
    // The FAT catch-all holds only its subfolder, whose row shows the lost folder's parent value
    // 77.
    EXPECT_EQ(fat[0].hidden[1], 77u);

    // NTFS files whose parent record is no longer their folder are kept in the catch-all
    // folder: it lists them as any folder lists its files.
    FolderTree tree;
    const NodeId misc = tree.add(tree.root(), miscellaneousFolderRow(Ntfs));
    // kMiscellaneousFolderSelf is the parent value that ties both Letters and the orphan file to
    // the catch-all folder.
    tree.add(misc, test::folderEntry("Letters", 40, kMiscellaneousFolderSelf));
    FoundEntry orphan = test::fileEntry("orphan.doc", 0, 300);
    orphan.parent = kMiscellaneousFolderSelf;
    orphan.self = 41;
    tree.node(misc).files = {orphan};
    const auto rows = folderListing(tree, misc, Ntfs, kNow);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Letters");
    EXPECT_EQ(rows[1].name, "orphan.doc");
    EXPECT_FALSE(rows[1].isFolder());
    EXPECT_EQ(rows[1].hidden[2], 41u);
    EXPECT_EQ(rows[1].fileIndex, 0u);
}

TEST(FolderListing, NtfsRowsCarryTheirRecordsAndFileTimes) {
    FolderTree tree;
    FoundEntry photos = test::folderEntry("Photos", 64, kNtfsRootRecord);
    // For NTFS, date holds a whole file time, and the texts and keys here come from it, with time
    // set to 0.
    photos.date = 128'803'719'030'000'000ull;
    photos.time = 0;
    const NodeId id = tree.add(tree.root(), photos);
    FoundEntry picture = test::fileEntry("IMG_0001.JPG", 70, 2'000'000);
    picture.sector = 123'456;
    picture.parent = 64;
    // With the top bit set, both texts read "ERR" and the date key is 0.
    picture.date = 0x8000'0000'0000'0000ull;  // beyond what a file time may hold
    tree.node(id).files = {picture};
    tree.node(tree.root()).files = {test::fileEntry("archive.zip", 71, 5)};

    const auto root = folderListing(tree, tree.root(), Ntfs, kNow);
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].date, "1-MAR-2009");
    EXPECT_EQ(root[0].time, "9:5:3");
    EXPECT_EQ(root[0].dateKey, 20090301);
    EXPECT_EQ(root[0].timeKey, 90503);
    // An NTFS root never uses the FAT16-root texts.
    EXPECT_EQ(root[1].type, "Winzip File");

    const auto rows = folderListing(tree, id, Ntfs, kNow);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, "Image File");
    EXPECT_EQ(rows[0].date, "ERR");
    EXPECT_EQ(rows[0].time, "ERR");
    EXPECT_EQ(rows[0].dateKey, 0);
    // An NTFS file's hidden values are its sector, its parent record and its self record, unlike
    // FAT file rows, which carry only self.
    EXPECT_EQ(rows[0].hidden[0], 123'456u);
    EXPECT_EQ(rows[0].hidden[1], 64u);
    EXPECT_EQ(rows[0].hidden[2], 70u);
}

TEST(FolderListing, ANodeOutsideTheTreeListsNothing) {
    FatVolume volume;
    // size() is one past the last node, and kNoNode is refused too; both list nothing.
    EXPECT_TRUE(folderListing(volume.tree, volume.tree.size(), Fat16, kNow).empty());
    EXPECT_TRUE(folderListing(volume.tree, kNoNode, Fat16, kNow).empty());
}

}  // namespace
}  // namespace qvx
