// The two ways tests make partitioned images must agree: a table written byte by byte equals
// the one sfdisk writes for the same partitions.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "disk/sector_reader.h"
#include "fixtures/disk_image.h"
#include "fixtures/mbr_writer.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

TEST(MbrFixtures, TheByteWriterWritesWhatSfdiskWrites) {
    QVX_SKIP_UNLESS_TOOL("sfdisk");
    test::TempDir dir;
    const auto image = test::makeImage(dir / "two.img", 64 << 20);
    ASSERT_TRUE(test::partitionWithSfdisk(image,
                                          "label: dos\n"
                                          "start=2048, size=8192, type=c, bootable\n"
                                          "start=10240, size=20480, type=7\n"));
    std::vector<std::byte> fromSfdisk(kSectorSize);
    ASSERT_EQ(SectorReader().ReadSectors(image, 0, 1, fromSfdisk.data()), 1);

    std::vector<std::byte> byHand(kSectorSize);
    test::writeMbrEntry(
        byHand, 0, {.bootIndicator = 0x80, .type = 0x0C, .firstLba = 2048, .sectorCount = 8192});
    test::writeMbrEntry(byHand, 1, {.type = 0x07, .firstLba = 10240, .sectorCount = 20480});
    test::writeBootSignature(byHand);

    const auto table = [](const std::vector<std::byte>& sector) {
        return std::vector<std::byte>(sector.begin() + test::kMbrTableOffset, sector.end());
    };
    EXPECT_EQ(table(byHand), table(fromSfdisk));
}

TEST(MbrFixtures, ChsBytesFollowTheUsualGeometryAndSaturate) {
    EXPECT_EQ(test::chsBytes(0), (std::array<std::uint8_t, 3>{0x00, 0x01, 0x00}));
    EXPECT_EQ(test::chsBytes(63), (std::array<std::uint8_t, 3>{0x01, 0x01, 0x00}));
    // Cylinder 256: its two high bits ride in the sector byte.
    EXPECT_EQ(test::chsBytes(256 * 16065), (std::array<std::uint8_t, 3>{0x00, 0x41, 0x00}));
    EXPECT_EQ(test::chsBytes(1024 * 16065), (std::array<std::uint8_t, 3>{0xFE, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace qvx
