// The partition steps on images partitioned and formatted by sfdisk, mkfs.fat and mkntfs,
// and on a sample disk made by others.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "partitions/listed_partitions.h"
#include "partitions/lost_partition_search.h"
#include "partitions/partition_table_notice.h"
#include "partitions/partition_table_reader.h"

namespace qvx {
namespace {

using test::listed;
using test::Listed;

// Runs the lost-partition search, quick or deep, with default geometry for the disk's size, adding
// what it finds to table and reporting to a silent observer.
PartitionSearchOutcome search(SectorSource& source, DiskPartitionTable& table, bool deep) {
    return searchLostPartitions(source, {defaultGeometry(source.sectorCount()), deep}, table,
                                silentObserver(), {});
}

TEST(ToolImages, PrimariesAndLogicalsListedWithAbsoluteStarts) {
    QVX_SKIP_UNLESS_TOOL("sfdisk")
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mkntfs")
    test::TempDir dir;
    const auto image = test::makeImage(dir / "disk.img", 655'360 * kSectorSize);
    // The extended partition at 206 848 holds three logicals, and sfdisk takes their starts as
    // absolute sectors.
    ASSERT_TRUE(test::partitionWithSfdisk(image,
                                          "label: dos\n"
                                          "start=2048, size=102400, type=c\n"
                                          "start=104448, size=102400, type=83\n"
                                          "start=206848, size=409600, type=5\n"
                                          "start=208896, size=65536, type=6\n"
                                          "start=276480, size=65536, type=83\n"
                                          "start=344064, size=65536, type=e\n"));
    ASSERT_TRUE(test::formatFat(image, 2048, 102'400, 32));
    // A Linux type byte over a FAT32 volume, and the same over NTFS.
    ASSERT_TRUE(test::formatFat(image, 104'448, 102'400, 32));
    ASSERT_TRUE(test::formatNtfs(image, 276'480, 65'536));

    test::ImageSource source(image);
    const auto reading = readPartitionTable(source);
    // The Linux-typed volume at 104 448 is named FAT32 by its boot sector, and the Linux-typed
    // logical at 276 480 NTFS by its own. The unformatted type 6 and type e logicals are FAT16 by
    // type byte; each end is start plus size.
    EXPECT_EQ(listed(reading.table), (std::vector<Listed>{
                                         {"Partition - 1 ( FAT32 )", 2048, 104'448},
                                         {"Partition - 2 ( FAT32 )", 104'448, 206'848},
                                         {"Partition - 3 ( FAT16 )", 208'896, 274'432},
                                         {"Partition - 4 ( NTFS )", 276'480, 342'016},
                                         {"Partition - 5 ( FAT16 )", 344'064, 409'600},
                                     }));
    EXPECT_FALSE(reading.corrupted);
}

TEST(ToolImages, PartitionNearTheDiskEndAsksForTheSearchOncePerVisit) {
    QVX_SKIP_UNLESS_TOOL("sfdisk")
    test::TempDir dir;
    const auto image = test::makeImage(dir / "disk.img", 204'800 * kSectorSize);
    ASSERT_TRUE(test::partitionWithSfdisk(image,
                                          "label: dos\n"
                                          "start=2048, size=100000, type=c\n"
                                          "start=203800, size=1000, type=7\n"));
    test::ImageSource source(image);

    PartitionTableNotice notice;
    std::vector<bool> searches;
    // Two readings during one visit, then one after returning to the disk page: only the first
    // reading of each visit should fire the notice.
    for (const bool backToDiskPage : {false, false, true}) {
        if (backToDiskPage) {
            notice.arm();
        }
        const auto reading = readPartitionTable(source);
        EXPECT_TRUE(reading.corrupted);
        EXPECT_EQ(reading.table.count(), 1U);
        // tryFire is reached only for a corrupted reading, which every reading here is.
        searches.push_back(reading.corrupted && notice.tryFire(true));
    }
    EXPECT_EQ(searches, (std::vector<bool>{true, false, true}));
}

// Partitions where CHS-era tools put them (head 1 of cylinder 0, head 0 of a cylinder), on a
// 1 MiB boundary, and at the start of some other track. With the table intact the search
// adds nothing; with it zeroed the search lists them again, each found by its own rule.
TEST(ToolImages, ZeroedTableIsFoundAgainByTheSearch) {
    QVX_SKIP_UNLESS_TOOL("sfdisk")
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mkntfs")
    test::TempDir dir;
    const auto image = test::makeImage(dir / "disk.img", 819'200 * kSectorSize);
    // In 255-head, 63-sector geometry, 63 is head 1 of cylinder 0 and 160 650 = 10 × 16 065 is
    // head 0 of cylinder 10. 409 600 sectors is 200 MiB, and 643 041 = 10 207 × 63 starts a track.
    ASSERT_TRUE(test::partitionWithSfdisk(image,
                                          "label: dos\n"
                                          "start=63, size=32760, type=6\n"
                                          "start=160650, size=100800, type=c\n"
                                          "start=409600, size=81920, type=7\n"
                                          "start=643041, size=32760, type=6\n"));
    ASSERT_TRUE(test::formatFat(image, 63, 32'760, 16));
    ASSERT_TRUE(test::formatFat(image, 160'650, 100'800, 32));
    ASSERT_TRUE(test::formatNtfs(image, 409'600, 81'920));
    ASSERT_TRUE(test::formatFat(image, 643'041, 32'760, 16));

    test::ImageSource source(image);
    auto reading = readPartitionTable(source);
    const std::vector<Listed> table = listed(reading.table);
    ASSERT_EQ(table.size(), 4U);
    // A deep search over an intact table finds nothing new, so it does not list known partitions
    // twice.
    EXPECT_EQ(search(source, reading.table, true).found, 0U) << "all of them are listed";

    test::zeroSector(image, 0);
    reading = readPartitionTable(source);
    ASSERT_FALSE(reading.partitionFound());
    // The quick search finds the first three but not the one at a plain track start; the deep
    // search adds it, and the table then matches the original in disk order.
    search(source, reading.table, false);
    EXPECT_EQ(listed(reading.table), (std::vector<Listed>{table[0], table[1], table[2]}));
    search(source, reading.table, true);
    ASSERT_EQ(listed(reading.table), table);

    std::vector<PartitionOrigin> origins;
    for (const auto& entry : reading.table.entries()) {
        origins.push_back(entry.origin);
    }
    EXPECT_EQ(origins, (std::vector<PartitionOrigin>{
                           PartitionOrigin::CylinderHead1, PartitionOrigin::CylinderHead0,
                           PartitionOrigin::MiBAligned, PartitionOrigin::TrackStart}));
}

// btrfs at 2048, ext4 at 227328, exFAT at 309248 and NTFS at 391168, all 1 MiB aligned.
TEST(ToolImages, SampleDiskNtfsPartitionFoundWithTheTableZeroed) {
    QVX_SKIP_UNLESS_TOOL("xz")
    const std::filesystem::path sample = "/usr/share/forensics-samples/fs.multiple.xz";
    if (!std::filesystem::exists(sample)) {
        GTEST_SKIP() << "forensics-samples-multiple is not installed";
    }
    test::TempDir dir;
    const auto path = dir / "multiple.img";
    // xz unpacks the compressed sample into the temporary folder.
    const auto unpack = test::runProgramInto({"xz", "-dc", sample.string()}, path);
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    test::ImageSource source(path);

    // The exFAT partition carries type 0x07 and no boot text the table reading knows, so the
    // type byte names it.
    auto reading = readPartitionTable(source);
    EXPECT_EQ(listed(reading.table), (std::vector<Listed>{
                                         {"Partition - 1 ( NTFS )", 309'248, 391'168},
                                         {"Partition - 2 ( NTFS )", 391'168, 512'000},
                                     }));
    // With the table intact, the quick search adds nothing.
    EXPECT_EQ(search(source, reading.table, false).found, 0U);

    test::zeroSector(path, 0);
    reading = readPartitionTable(source);
    search(source, reading.table, false);
    // With the table zeroed, only the NTFS volume at 391 168 is found again; the exFAT volume that
    // was listed as NTFS before is not.
    EXPECT_EQ(listed(reading.table),
              (std::vector<Listed>{{"Partition - 1 ( NTFS )", 391'168, 512'000}}));
}

}  // namespace
}  // namespace qvx
