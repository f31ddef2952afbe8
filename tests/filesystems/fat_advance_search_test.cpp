// Reformatted cards: the folders of the old volume come back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fat_tool_volume.h"
#include "filesystems/fat/advance_search.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

using test::allFiles;
using test::allFolderPaths;
using test::FatToolVolume;
using ::testing::Contains;
using ::testing::IsSupersetOf;

// The old picture's bytes, compared after recovery to prove the data came from the right clusters.
const std::string kOldPhoto(3'000, 'o');

// A FAT32 card with two folders and a picture, formatted again (at `newOffset`), with one new
// folder when `addFolder`.
void makeReformattedCard(FatToolVolume& card, std::uint64_t newOffset, bool addFolder) {
    ASSERT_TRUE(card.ready());
    ASSERT_TRUE(card.mkdir("::/DCIM"));
    ASSERT_TRUE(card.mkdir("::/DCIM/100CANON"));
    ASSERT_TRUE(card.put("::/DCIM/100CANON/IMG_0001.JPG", kOldPhoto));
    // The new format's boot sector sits at `newOffset`. Every folder and file made above stays in
    // the image, but only the old volume knows where.
    ASSERT_TRUE(card.reformat(newOffset, {"-F", "32", "-s", "1"}));
    if (addFolder) {
        ASSERT_TRUE(card.mkdir("::/NEW"));
    }
}

// Old volume at 2048, new one at 100,000. Both boot sectors are identified in sector order, and
// readIdentifiedFileSystem takes a 1-based index into that list.
TEST(FatAdvanceSearch, OldVolumeAtAnotherOffsetIsIdentifiedAndRead) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    test::TempDir dir;
    FatToolVolume card(dir, 200'000, 2048, {"-F", "32", "-s", "1"});
    makeReformattedCard(card, 100'000, true);

    test::ImageSource source(card.image());
    fat::AdvanceScan scan =
        fat::advanceFatScan(source, 0, source.sectorCount(), silentObserver(), {});
    const auto identified =
        fat::analyseFileSystems(scan, PartitionFileSystem::Fat32, silentObserver());
    ASSERT_EQ(identified.size(), 2u);
    EXPECT_EQ(identified[0].sector, 2048u);
    EXPECT_EQ(identified[1].sector, 100'000u);

    const auto old =
        fat::readIdentifiedFileSystem(source, scan, identified, 1, silentObserver(), {});
    ASSERT_TRUE(old.ok()) << old.error().message;
    // A superset, because the old tree may hold other folders besides these two.
    EXPECT_THAT(allFolderPaths(old->tree), IsSupersetOf({"/DCIM", "/DCIM/100CANON"}));
    const auto files = allFiles(old->tree);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "/DCIM/100CANON/IMG_0001.JPG");
    EXPECT_EQ(test::fileBytes(card.image(), *old, files[0].entry), kOldPhoto);

    const auto fresh =
        fat::readIdentifiedFileSystem(source, scan, identified, 2, silentObserver(), {});
    ASSERT_TRUE(fresh.ok());
    EXPECT_THAT(allFolderPaths(fresh->tree), Contains("/NEW"));
    // Index 3 is past the two identified volumes and gives an error, not a crash.
    EXPECT_FALSE(
        fat::readIdentifiedFileSystem(source, scan, identified, 3, silentObserver(), {}).ok());
}

TEST(FatAdvanceSearch, ReformattedInPlaceTheStandardSearchFindsTheOldFolders) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    test::TempDir dir;
    // The image ends right after one volume at 2048, and the reformat reuses that same offset, so
    // the old layout is the current one.
    FatToolVolume card(dir, 2048 + 100'000, 2048, {"-F", "32", "-s", "1"});
    makeReformattedCard(card, 2048, false);
    const FileSystemSearch search =
        test::searchVolume(card.image(), card.range(PartitionFileSystem::Fat32));
    // The root directory was emptied, so the old first-level folder has no name left; its
    // subfolder is named by it, and the picture is gathered from the clusters the empty FAT
    // now calls free.
    const auto files = allFiles(search.tree);
    ASSERT_EQ(files.size(), 1u);
    // The lost first-level folder gets a generated name of the form DIR_ and digits.
    EXPECT_THAT(files[0].path, ::testing::MatchesRegex("/DIR_[0-9]+/100CANON/IMG_0001.JPG"));
    EXPECT_EQ(test::fileBytes(card.image(), search, files[0].entry), kOldPhoto);
}

TEST(FatAdvanceSearch, Fat16WithoutBootSectorIsInferredFromTwoDirectories) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    test::TempDir dir;
    // FAT16 with four sectors per cluster, checked below as the inferred cluster size.
    FatToolVolume card(dir, 2048 + 80'000, 2048, {"-F", "16", "-s", "4"});
    ASSERT_TRUE(card.ready());
    ASSERT_TRUE(card.mkdir("::/Urlaub"));
    ASSERT_TRUE(card.mkdir("::/Urlaub/Tag2"));
    ASSERT_TRUE(card.put("::/Urlaub/Tag2/strand.jpg", kOldPhoto));
    // Erasing the boot sector at 2048 leaves only directories and FATs for the scan to work from.
    test::zeroSector(card.image(), 2048);

    test::ImageSource source(card.image());
    fat::AdvanceScan scan =
        fat::advanceFatScan(source, 2048, source.sectorCount(), silentObserver(), {});
    EXPECT_TRUE(scan.bootSectors.empty());
    const auto identified =
        fat::analyseFileSystems(scan, PartitionFileSystem::Fat16, silentObserver());
    ASSERT_EQ(identified.size(), 1u);
    // An inferred volume is expected at sector 0, unlike the boot-sector offsets of the FAT32
    // test.
    EXPECT_EQ(identified[0].sector, 0u);
    EXPECT_EQ(identified[0].sectorsPerCluster, 4u);
    EXPECT_EQ(identified[0].partType, PartitionFileSystem::Fat16);
    const auto read =
        fat::readIdentifiedFileSystem(source, scan, identified, 1, silentObserver(), {});
    ASSERT_TRUE(read.ok());
    // The FATs were found before the data area, so the root directory names the folders.
    EXPECT_NE(read->active.volume.fat.firstFat, 0u);
    const auto files = allFiles(read->tree);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "/Urlaub/Tag2/strand.jpg");
    EXPECT_EQ(test::fileBytes(card.image(), *read, files[0].entry), kOldPhoto);
}

// One hand-built directory sector, with a "." entry and a ".." entry, at sector 1000 of an
// otherwise zero image. One directory alone cannot fix a cluster size and start, so nothing is
// identified.
TEST(FatAdvanceSearch, SingleDirectoryWithoutBootSectorIsUnexplained) {
    test::TempDir dir;
    std::vector<std::byte> sector(512);
    sector[0] = std::byte{'.'};
    sector[1] = std::byte{' '};
    // Byte 26 is the low half of the first cluster of "."; here it is 9.
    sector[26] = std::byte{9};
    sector[32] = std::byte{'.'};
    sector[33] = std::byte{'.'};
    sector[34] = std::byte{' '};
    const auto image = test::makeImage(dir / "one.img", 4096 * kSectorSize);
    test::writeSector(image, 1000, sector);
    test::ImageSource source(image);
    fat::AdvanceScan scan = fat::advanceFatScan(source, 0, 4096, silentObserver(), {});
    ASSERT_EQ(scan.directories.size(), 1u);
    EXPECT_TRUE(
        fat::analyseFileSystems(scan, PartitionFileSystem::Fat16, silentObserver()).empty());
    // -1 marks a directory that no identified file system explains.
    EXPECT_EQ(scan.directories[0].fileSystem, -1);
}

}  // namespace
}  // namespace qvx

namespace qvx {
namespace {

// Boot row at 63 with 4 sectors per cluster and cluster 0 at sector 600. FAT16 takes only the low
// half 5, so 600 + 5 × 4 = 620, which matches the first directory (fileSystem 1, a 1-based index).
// The second directory, at 621, matches nothing, so it gets -1.
TEST(FatAdvanceAnalysis, Fat16DirectoriesIgnoreTheHighHalf) {
    fat::AdvanceScan scan;
    BootSectorRow boot;
    boot.sector = 63;
    boot.sectorsPerCluster = 4;
    boot.cluster0Start = 600;
    boot.totalSectors = 100'000;
    boot.partType = PartitionFileSystem::Fat16;
    scan.bootSectors.push_back(boot);
    // Cluster 5 with other data in the word where FAT32 keeps the high half; and a directory
    // that this layout does not explain.
    scan.directories.push_back({620, 0x0003'0005, 0, 0, 0, 0, 0});
    scan.directories.push_back({621, 5, 0, 0, 0, 0, 0});
    const auto identified =
        fat::analyseFileSystems(scan, PartitionFileSystem::Fat16, silentObserver());
    ASSERT_EQ(identified.size(), 1u);
    EXPECT_EQ(scan.directories[0].fileSystem, 1);
    EXPECT_EQ(scan.directories[1].fileSystem, -1);
}

}  // namespace
}  // namespace qvx
