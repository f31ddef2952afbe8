/*
 * Runs the partitions and find-partitions commands on a 128 MiB image that holds one FAT32
 * partition. The image is checked first with its table intact and then with sector 0 zeroed,
 * through both JSON and text output. The last test checks the exact one-line error for a missing
 * source.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/sector_source.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

using test::runQvx;

TEST(PartitionCommands, ListTheTableThenFindWhatAZeroedTableLost) {
    QVX_SKIP_UNLESS_TOOL("sfdisk")
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    test::TempDir dir;
    // 262144 sectors of 512 bytes is 128 MiB.
    const auto image = test::makeImage(dir / "card.img", 262'144 * kSectorSize);
    // One partition of type c, starting at sector 8192 and 204800 sectors long.
    ASSERT_TRUE(test::partitionWithSfdisk(image, "label: dos\nstart=8192, size=204800, type=c\n"));
    ASSERT_TRUE(test::formatFat(image, 8192, 204'800, 32));
    const std::string path = image.string();

    auto listed = runQvx({"partitions", "--json", path});
    ASSERT_EQ(listed.exitCode, 0);
    auto json = nlohmann::json::parse(listed.out);
    EXPECT_FALSE(json["searchAdvised"].get<bool>());
    ASSERT_EQ(json["partitions"].size(), 1U);
    EXPECT_EQ(json["partitions"][0]["label"], "Partition - 1 ( FAT32 )");
    EXPECT_EQ(json["partitions"][0]["startSector"], 8192);
    // The end is the start plus the size: 8192 + 204800 = 212992.
    EXPECT_EQ(json["partitions"][0]["endSector"], 8192 + 204'800);

    // Zeroing sector 0 wipes the table; partitions still exits 0 but must point the user to
    // find-partitions.
    test::zeroSector(image, 0);
    listed = runQvx({"partitions", path});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find("find-partitions"), std::string::npos) << listed.out;

    const auto found = runQvx({"find-partitions", "--json", path});
    ASSERT_EQ(found.exitCode, 0);
    json = nlohmann::json::parse(found.out);
    EXPECT_TRUE(json["listed"].empty());
    ASSERT_EQ(json["added"].size(), 1U);
    EXPECT_EQ(json["added"][0]["label"], "Partition - 1 ( FAT32 )");
    EXPECT_EQ(json["added"][0]["startSector"], 8192);
    // Sector 8192 lies 4 MiB into the image, a multiple of 1 MiB, which is where the search is
    // expected to report finding it.
    EXPECT_EQ(json["added"][0]["foundAt"], "1 MiB boundary");

    const auto text = runQvx({"find-partitions", path});
    EXPECT_NE(text.out.find("Partition - 1 ( FAT32 )"), std::string::npos) << text.out;
}

TEST(PartitionCommands, MissingSourceFailsWithOneLine) {
    for (const char* command : {"partitions", "find-partitions"}) {
        const auto result = runQvx({command, "/nonexistent/disk.img"});
        EXPECT_EQ(result.exitCode, 1);
        // The whole of standard error is compared, so it must be exactly this one line.
        EXPECT_EQ(result.err, "qvx: /nonexistent/disk.img: no such disk or image\n");
    }
}

}  // namespace
}  // namespace qvx
