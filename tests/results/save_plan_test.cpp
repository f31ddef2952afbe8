/*
 * Checks planFileSave, which turns a recovered folder tree and the user's selection into a flat
 * list of files to save, each with its destination folder path, size, location data and
 * modification time. The fixture builds a small FAT32 volume and plans through filesKeptInTree, so
 * file lists come from the tree's nodes; other tests pass their own lister, a progress callback
 * and a stop token. Further checks cover order, numbering of repeated names, escaping of names
 * that could leave the destination, and the FAT and NTFS timestamps that are converted or
 * rejected.
 */
#include "results/save_plan.h"

#include <ctime>
#include <set>

#include <gtest/gtest.h>

#include "found_entries.h"
#include "results/file_time.h"

namespace qvx {
namespace {

using test::fatDate;
using test::fatTime;

// Root (a.txt)
// ├── DCIM (IMG_1.JPG, IMG_2.JPG)
// │   └── 100CANON (IMG_3.JPG)
// └── Docs (letter.doc)
struct Volume : ::testing::Test {
    FolderTree tree;
    // Members initialise in declaration order, so tree exists before these ids are taken from it.
    NodeId dcim = tree.add(tree.root(), test::folderEntry("DCIM"));
    NodeId canon = tree.add(dcim, test::folderEntry("100CANON"));
    NodeId docs = tree.add(tree.root(), test::folderEntry("Docs"));

    Volume() {
        tree.node(tree.root()).files = {test::fileEntry("a.txt", 3, 10)};
        tree.node(dcim).files = {test::fileEntry("IMG_1.JPG", 4, 100),
                                 test::fileEntry("IMG_2.JPG", 5, 200)};
        tree.node(canon).files = {test::fileEntry("IMG_3.JPG", 6, 300)};
        tree.node(docs).files = {test::fileEntry("letter.doc", 7, 400)};
    }

    FileSavePlan plan(const SaveSelection& selection) {
        return planFileSave(tree, selection, PartitionFileSystem::Fat32, filesKeptInTree(tree));
    }
};

std::vector<std::string> pathsOf(const FileSavePlan& plan) {
    std::vector<std::string> paths;
    for (const auto& item : plan.items) {
        // Files of the root have an empty folder and get no leading slash.
        paths.push_back(item.folder.empty() ? item.name : item.folder + "/" + item.name);
    }
    return paths;
}

using Paths = std::vector<std::string>;

SaveSelection checkedFolders(std::vector<NodeId> folders) {
    // Only the first selection list is filled: the checked folders.
    return {std::move(folders), {}, {}};
}

TEST_F(Volume, CheckedFoldersGiveTheirOwnFilesWithTheirFolderPaths) {
    const FileSavePlan saved = plan(checkedFolders({dcim, canon}));
    EXPECT_EQ(pathsOf(saved),
              (Paths{"DCIM/IMG_1.JPG", "DCIM/IMG_2.JPG", "DCIM/100CANON/IMG_3.JPG"}));
    // 100 + 200 + 300 bytes of the three files.
    EXPECT_EQ(saved.totalBytes, 600u);
    EXPECT_FALSE(saved.stopped);

    const PlannedFile& item = saved.items[2];
    EXPECT_EQ(item.size, 300u);
    ASSERT_TRUE(std::holds_alternative<FatChainData>(item.data));
    // test::fileEntry's second argument is the first cluster and its third the size, as
    // IMG_3.JPG's 6 and 300 show.
    EXPECT_EQ(std::get<FatChainData>(item.data).firstCluster, 6u);
    EXPECT_EQ(item.modified, fatModificationTime(fatDate(7, 3, 2009), fatTime(9, 5, 3)));
}

TEST_F(Volume, APickedFolderRowTakesEverythingBelowItAndEachFileOnce) {
    const FileSavePlan saved = plan({{tree.root(), dcim},
                                     {dcim, tree.root()},
                                     {{docs, 0}, {dcim, 1}, {docs, 9}, {kNoNode, 0}}});
    // The root's own file comes first, then each folder's files followed by its subfolders in tree
    // order, and no file repeats although root and DCIM are each given twice and the third list
    // adds Docs and DCIM again plus entries that name no real file.
    EXPECT_EQ(pathsOf(saved), (Paths{"a.txt", "DCIM/IMG_1.JPG", "DCIM/IMG_2.JPG",
                                     "DCIM/100CANON/IMG_3.JPG", "Docs/letter.doc"}));
}

TEST_F(Volume, CountsAsItGoesAndStopsWhenAsked) {
    std::vector<std::size_t> counts;
    std::stop_source stop;
    const FileSavePlan saved = planFileSave(
        tree, SaveSelection{{}, {tree.root()}, {}}, PartitionFileSystem::Fat32,
        filesKeptInTree(tree),
        [&](std::size_t counted) {
            counts.push_back(counted);
            if (counted == 3) {
                stop.request_stop();
            }
        },
        stop.get_token());
    // The callback gets the running count after each file; asking to stop at 3 ends planning
    // there, with stopped set and the three items kept.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_TRUE(saved.stopped);
    EXPECT_EQ(saved.items.size(), 3u);
}

TEST_F(Volume, NamesMetTwiceInOneDestinationFolderAreNumbered) {
    // A deleted and a live folder of one name end up in one destination folder.
    const NodeId oldDcim = tree.add(tree.root(), test::folderEntry("DCIM"));
    tree.node(oldDcim).files = {test::fileEntry("IMG_1.JPG", 20, 1),
                                test::fileEntry("IMG_1.JPG", 21, 1),
                                test::fileEntry("notes", 22, 1), test::fileEntry("notes", 23, 1)};
    const FileSavePlan saved = plan(checkedFolders({dcim, oldDcim}));
    // Repeats get " (2)", " (3)" before the extension, or at the end when there is none, while the
    // name met first keeps its own, whichever folder it came from.
    EXPECT_EQ(pathsOf(saved), (Paths{"DCIM/IMG_1.JPG", "DCIM/IMG_2.JPG", "DCIM/IMG_1 (2).JPG",
                                     "DCIM/IMG_1 (3).JPG", "DCIM/notes", "DCIM/notes (2)"}));
}

TEST_F(Volume, NamesThatCouldLeaveTheDestinationAreMadeSafe) {
    const NodeId up = tree.add(tree.root(), test::folderEntry(".."));
    const NodeId slash = tree.add(up, test::folderEntry("a/b"));
    tree.node(slash).files = {test::fileEntry("..", 30, 1), test::fileEntry(".", 31, 1),
                              test::fileEntry("", 32, 1), test::fileEntry("x/../../y", 33, 1),
                              test::fileEntry(std::string("n\0l", 3), 34, 1)};
    const FileSavePlan saved = plan(checkedFolders({slash}));
    // Slashes and NUL become underscores, and a name that is empty, "." or ".." gets a leading
    // underscore, so each part stays one plain name that cannot step up a folder.
    EXPECT_EQ(pathsOf(saved), (Paths{"_../a_b/_..", "_../a_b/_.", "_../a_b/_", "_../a_b/x_.._.._y",
                                     "_../a_b/n_l"}));
}

TEST_F(Volume, FilesComeFromTheListerSoUnlistedFoldersCanBeReadFirst) {
    std::vector<NodeId> asked;
    const std::vector<FoundEntry> listed{test::fileEntry("late.bin", 40, 5)};
    const FileSavePlan saved =
        planFileSave(tree, checkedFolders({docs}), PartitionFileSystem::Fat32, [&](NodeId id) {
            asked.push_back(id);
            return std::span<const FoundEntry>(listed);
        });
    // The lister is asked once, for the checked folder, and its answer is used in place of the
    // files stored in the node.
    EXPECT_EQ(asked, std::vector<NodeId>{docs});
    EXPECT_EQ(pathsOf(saved), Paths{"Docs/late.bin"});
}

TEST(SavePlanTimes, NtfsTimesAndDamagedFatWords) {
    FolderTree tree;
    FoundEntry ntfs = test::fileEntry("n.txt", 1, 1);
    // NTFS counts 100-nanosecond ticks from 1601; 116,444,736,000,000,000 ticks reach 1970, and
    // the rest adds 1,236,071,103 seconds.
    ntfs.date = 116'444'736'000'000'000ull + 10'000'000ull * 1'236'071'103ull;  // 2009-03-03
    ntfs.time = 0;
    tree.node(tree.root()).files = {ntfs};
    const FileSavePlan saved =
        planFileSave(tree, checkedFolders({0}), PartitionFileSystem::Ntfs, filesKeptInTree(tree));
    ASSERT_EQ(saved.items.size(), 1u);
    ASSERT_TRUE(saved.items[0].modified);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*saved.items[0].modified), 1'236'071'103);

    // A value with the top bit set is rejected.
    EXPECT_FALSE(ntfsModificationTime(0x8000'0000'0000'0000ull));
    EXPECT_FALSE(ntfsModificationTime(0));    // 1601: before what the clock can hold
    EXPECT_FALSE(fatModificationTime(0, 0));  // month 0
    // Day 0, month 13, hour 24, minute 60 and a seconds field of 30, which FAT doubles to 60, are
    // each out of range.
    EXPECT_FALSE(fatModificationTime(fatDate(0, 3, 2009), 0));
    EXPECT_FALSE(fatModificationTime(fatDate(1, 13, 2009), 0));
    EXPECT_FALSE(fatModificationTime(fatDate(1, 3, 2009), fatTime(24, 0)));
    EXPECT_FALSE(fatModificationTime(fatDate(1, 3, 2009), fatTime(1, 60)));
    EXPECT_FALSE(fatModificationTime(fatDate(1, 3, 2009), fatTime(1, 1, 30)));

    // FAT keeps local time: the saved file shows the entry's own clock reading.
    const auto when = fatModificationTime(fatDate(7, 3, 2009), fatTime(9, 5, 3));
    ASSERT_TRUE(when);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*when);
    std::tm local{};
    localtime_r(&seconds, &local);
    EXPECT_EQ(local.tm_year + 1900, 2009);
    EXPECT_EQ(local.tm_mon + 1, 3);
    EXPECT_EQ(local.tm_mday, 7);
    EXPECT_EQ(local.tm_hour, 9);
    EXPECT_EQ(local.tm_min, 5);
    // FAT keeps seconds in two-second steps, so fatTime's 3 reads back as 6.
    EXPECT_EQ(local.tm_sec, 6);
}

}  // namespace
}  // namespace qvx
