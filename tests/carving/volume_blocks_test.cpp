// The volume a picture search's range lies in, when the range does not start at its boot
// sector (a search of part of a partition): found through the partition table, or as the
// volume that fills the disk from its first sector, with its clusters and the ones in use.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/volume_blocks.h"
#include "fat_volume_fixture.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

constexpr std::uint64_t kClusterSectors = 4;

void formatWithAFile(const std::filesystem::path& image, std::uint64_t start,
                     std::uint64_t sectors) {
    test::formatFat16WithAFile(image, start, sectors, kClusterSectors, "restart_444.jpg");
}

// `found` describes the same volume as `expected`: its grid, extent and sectors in use.
void expectSameVolume(const VolumeBlocks& found, const VolumeBlocks& expected) {
    EXPECT_EQ(found.grid.origin, expected.grid.origin);
    EXPECT_EQ(found.grid.sectors, expected.grid.sectors);
    EXPECT_EQ(found.firstSector, expected.firstSector);
    EXPECT_EQ(found.endSector, expected.endSector);
    ASSERT_TRUE(found.owned);
    std::size_t inUse = 0;
    for (std::uint64_t s = expected.firstSector; s < expected.grid.origin + 200; ++s) {
        EXPECT_EQ(found.owned(s), expected.owned(s)) << s;
        inUse += found.owned(s) ? 1 : 0;
    }
    EXPECT_GT(inUse, 0u);
}

struct RangeCase {
    std::uint64_t first;
    std::uint64_t end;
    bool found;
    const char* what;
};

TEST(VolumeBlocksAround, RangeInsideAPartitionGetsItsVolume) {
    QVX_SKIP_UNLESS_TOOL("sfdisk");
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const test::TempDir dir;
    const std::uint64_t start = 2048;
    const std::uint64_t size = 65536;
    const auto image = test::makeImage(dir / "disk.img", (start + size + 4096) * kSectorSize);
    ASSERT_TRUE(test::partitionWithSfdisk(image, "label: dos\nstart=" + std::to_string(start) +
                                                     ", size=" + std::to_string(size) +
                                                     ", type=6\n"));
    formatWithAFile(image, start, size);
    test::ImageSource source(image);
    const auto volume = volumeBlocksAt(source, start, start + size);
    ASSERT_TRUE(volume);
    ASSERT_TRUE(volume->owned);
    EXPECT_EQ(volume->grid.sectors, kClusterSectors);

    const std::vector<RangeCase> cases{
        {start, start + size, true, "the whole partition"},
        {start + 1000, start + size, true, "from inside to its end"},
        {start + 1000, start + 3000, true, "a stretch inside"},
        {start + 1000, start + size + 100, false, "past its end"},
        {100, start + 100, false, "before it and into it"},
        {0, start + size, false, "the disk from its table"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = volumeBlocksAround(source, c.first, c.end);
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            expectSameVolume(*found, *volume);
        }
    }
    // A search of the whole disk lies in no one volume, but holds the partition's.
    const auto within = volumesWithin(source, 0, start + size + 4096);
    ASSERT_EQ(within.size(), 1u);
    expectSameVolume(within[0], *volume);
    EXPECT_TRUE(volumesWithin(source, 0, start + size - 1).empty());  // it ends past the range
}

TEST(VolumeBlocksAround, RangeInsideAVolumeWithoutAPartitionTable) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const test::TempDir dir;
    const std::uint64_t sectors = 65536;
    const auto image = test::makeImage(dir / "card.img", sectors * kSectorSize);
    formatWithAFile(image, 0, sectors);
    test::ImageSource source(image);
    const auto volume = volumeBlocksAt(source, 0, sectors);
    ASSERT_TRUE(volume);
    const auto found = volumeBlocksAround(source, 5000, sectors);
    ASSERT_TRUE(found);
    expectSameVolume(*found, *volume);
    EXPECT_FALSE(volumeBlocksAround(source, 5000, sectors + 10));  // past the volume
}

}  // namespace
}  // namespace qvx
