// A FAT16 card with 2 KiB clusters, as a long-used camera card leaves it: two live pictures,
// and in its free clusters deleted ones, most of them in pieces: around a whole picture, in
// reverse order, around a deleted file's data, two pairs whose pieces alternate (8 and 10
// each), one in three pieces out of order. The picture search over the card gives each back
// byte for byte, and joins nothing wrongly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/volume_blocks.h"
#include "filesystems/fat/boot_sector.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;
using test::Filler;
using test::gap;
using test::interleaved;
using test::piece;
using test::whole;

constexpr std::size_t kClusterSectors = 4;
constexpr std::size_t kClusterBytes = kClusterSectors * kSectorSize;

// The first sector of the volume's data area.
std::uint64_t dataStart(const std::filesystem::path& image, std::uint64_t sectors) {
    test::ImageSource source(image);
    Bytes boot(kSectorSize);
    EXPECT_NE(source.readSectors(0, 1, boot), 0);
    const auto parsed = fat::parseBootSector(boot, PartitionFileSystem::Fat16, sectors);
    EXPECT_EQ(parsed.verdict, fat::BootSectorVerdict::Valid);
    EXPECT_EQ(parsed.fields.sectorsPerCluster, kClusterSectors);
    return parsed.fields.dataOffset();
}

TEST(ReassemblyFat16, FragmentedPicturesOnACardComeBackWhole) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const std::vector<std::string> names{
        "other.jpg",
        "grayscale.jpg",  // live
        "baseline_420.jpg",
        "progressive.jpg",  // deleted, whole
        "baseline_q95.jpg",
        "baseline_422.jpg",     // 2 pieces: around a picture, reversed
        "progressive_q96.jpg",  // 2 pieces around a deleted file
        "baseline_restart.jpg",
        "restart_q93.jpg",  // interleaved, 8 pieces each
        "progressive_restart_q95.jpg",
        "restart_444.jpg",          // interleaved, 10 pieces each
        "progressive_restart.jpg",  // 3 pieces, out of order
    };
    std::vector<Bytes> pictures;
    for (const std::string& name : names) {
        pictures.push_back(test::jpegFixture(name));
    }
    const test::TempDir dir;
    const std::uint64_t sectors = 32768;  // 16 MiB
    const auto image = test::makeImage(dir / "card.img", sectors * kSectorSize);
    ASSERT_EQ(test::runProgram(
                  {"mkfs.fat", "-F", "16", "-s", std::to_string(kClusterSectors), image.string()})
                  .exitCode,
              0);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto run =
            test::runProgram({"mcopy", "-i", image.string(),
                              std::string(QVX_SOURCE_DIR) + "/tests/carving/fixtures/" + names[i],
                              "::LIVE" + std::to_string(i) + ".JPG"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    std::vector<test::Part> parts{
        piece(4, 0, 4),
        whole(2),
        piece(4, 4),  // around
        piece(5, 6),
        gap(Filler::Zeros, 1),
        piece(5, 0, 6),  // reversed
        piece(6, 0, 5),
        gap(Filler::Random, 3),
        piece(6, 5),  // deleted file
        whole(3),
        piece(11, 2),
        gap(Filler::Zeros, 2),
        piece(11, 0, 1),
        gap(Filler::Random, 1),
        piece(11, 1, 2),  // 3, mixed
    };
    for (const auto& p : interleaved(7, 8, 1, 1, 8)) {
        parts.push_back(p);
    }
    parts.push_back(gap(Filler::Random, 2));
    for (const auto& p : interleaved(9, 10, 1, 1, 10)) {
        parts.push_back(p);
    }
    test::DiskLayout layout(kClusterBytes);
    std::vector<std::uint64_t> firstSectors;
    test::layOut(layout, parts, pictures, kClusterBytes, firstSectors);
    // Deleted files lie in free clusters, halfway into the volume, past the live ones.
    const std::uint64_t placed = dataStart(image, sectors) + 1000 * kClusterSectors;
    test::writeAt(image, placed * kSectorSize, layout.bytes());

    test::ImageSource source(image);
    SignatureTable table;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, table));
    test::RecordingSink sink;
    runPictureSearch(source, {0, sectors}, table, nullptr, sink, silentObserver());

    std::vector<bool> recovered(pictures.size(), false);
    for (const FinishedPicture& found : sink.pictures) {
        const auto match = std::find(pictures.begin(), pictures.end(), test::kept(found));
        EXPECT_TRUE(!found.complete || match != pictures.end()) << "wrongly joined: " << found.name;
        if (found.complete && match != pictures.end()) {
            recovered[static_cast<std::size_t>(match - pictures.begin())] = true;
        }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_TRUE(recovered[i]) << names[i];
    }
}

// The card's clusters are the blocks; those of its live file, and the file system's own
// sectors, are never another picture's piece; free clusters are.
TEST(ReassemblyFat16, LiveFilesClustersAreNeverCandidates) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const test::TempDir dir;
    const std::uint64_t sectors = 32768;
    const auto image = test::makeImage(dir / "card.img", sectors * kSectorSize);
    ASSERT_EQ(test::runProgram(
                  {"mkfs.fat", "-F", "16", "-s", std::to_string(kClusterSectors), image.string()})
                  .exitCode,
              0);
    const Bytes picture = test::jpegFixture("baseline_restart.jpg");
    ASSERT_EQ(test::runProgram(
                  {"mcopy", "-i", image.string(),
                   std::string(QVX_SOURCE_DIR) + "/tests/carving/fixtures/baseline_restart.jpg",
                   "::LIVE.JPG"})
                  .exitCode,
              0);
    const std::uint64_t data = dataStart(image, sectors);
    test::ImageSource source(image);
    const auto blocks = volumeBlocksAt(source, 0, sectors);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->grid.origin, data);
    EXPECT_EQ(blocks->grid.sectors, kClusterSectors);
    ASSERT_TRUE(blocks->owned);
    // mcopy puts the only file in the first data clusters.
    const std::uint64_t fileClusters = (picture.size() + kClusterBytes - 1) / kClusterBytes;
    EXPECT_TRUE(blocks->owned(0));
    EXPECT_TRUE(blocks->owned(data - 1));
    EXPECT_TRUE(blocks->owned(data));
    EXPECT_TRUE(blocks->owned(data + fileClusters * kClusterSectors - 1));
    EXPECT_FALSE(blocks->owned(data + fileClusters * kClusterSectors));
    EXPECT_FALSE(blocks->owned(sectors - 1));
    EXPECT_FALSE(volumeBlocksAt(source, 1, sectors));  // no volume starts there
}

}  // namespace
}  // namespace qvx
