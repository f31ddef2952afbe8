// An NTFS volume's clusters are the blocks pieces are looked for in, and the clusters its
// bitmap marks in use (live files, the MFT, the boot sector's copy) are never a piece of a
// deleted picture.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/volume_blocks.h"
#include "fixtures/disk_image.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/read_file.h"
#include "fixtures/run_program.h"
#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;

constexpr std::uint64_t kClusterSectors = 8;
constexpr std::size_t kClusterBytes = kClusterSectors * kSectorSize;

// The first sector at which `bytes` stand in `image`, cluster-aligned.
std::uint64_t sectorOf(const Bytes& image, const Bytes& bytes) {
    for (std::size_t at = 0; at + bytes.size() <= image.size(); at += kClusterBytes) {
        if (std::equal(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(at))) {
            return at / kSectorSize;
        }
    }
    ADD_FAILURE() << "not found in the image";
    return 0;
}

Bytes asBytes(const test::FileBytes& file) {
    Bytes bytes(file.size());
    std::transform(file.begin(), file.end(), bytes.begin(),
                   [](std::uint8_t b) { return static_cast<std::byte>(b); });
    return bytes;
}

class ReassemblyNtfs : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkntfs");
        QVX_SKIP_UNLESS_NTFS_WRITER();
        ASSERT_TRUE(volume.ready());
    }

    // The volume's bytes as they are now.
    Bytes imageBytes() const {
        const std::string chars = test::readFile(volume.image());
        Bytes bytes(chars.size());
        std::transform(chars.begin(), chars.end(), bytes.begin(),
                       [](char c) { return static_cast<std::byte>(c); });
        return bytes;
    }

    const std::uint64_t sectors = (16u << 20) / kSectorSize;
    test::NtfsTestVolume volume{16u << 20, {"-c", std::to_string(kClusterBytes)}};
};

TEST_F(ReassemblyNtfs, ClustersInUseAreKnownFromTheBitmap) {
    const test::FileBytes live = test::noiseBytes(6 * kClusterBytes, 1);
    const test::FileBytes gone = test::noiseBytes(6 * kClusterBytes, 2);
    ASSERT_TRUE(volume.write({test::line({"write", "/live.bin", volume.host("live", live)}),
                              test::line({"write", "/gone.bin", volume.host("gone", gone)}),
                              test::line({"delete", "/gone.bin"})}));
    const Bytes image = imageBytes();
    const std::uint64_t liveAt = sectorOf(image, asBytes(live));
    const std::uint64_t goneAt = sectorOf(image, asBytes(gone));

    test::ImageSource source(volume.image());
    const auto blocks = volumeBlocksAt(source, 0, sectors);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->grid.origin, 0u);
    EXPECT_EQ(blocks->grid.sectors, kClusterSectors);
    ASSERT_TRUE(blocks->owned);
    for (std::uint64_t s = 0; s < 6 * kClusterSectors; ++s) {
        EXPECT_TRUE(blocks->owned(liveAt + s)) << "live file's sector " << s;
        EXPECT_FALSE(blocks->owned(goneAt + s)) << "deleted file's sector " << s;
    }
    EXPECT_TRUE(blocks->owned(0));            // the boot sector
    EXPECT_TRUE(blocks->owned(sectors - 1));  // its copy, past the last cluster
    EXPECT_FALSE(blocks->owned(sectors));     // past the volume
}

// A deleted picture's first piece in free clusters, and the rest of it only inside a live
// file: the live file's clusters are not the picture's, so it stays incomplete.
TEST_F(ReassemblyNtfs, LiveFileHoldingTheContinuationIsNotJoined) {
    const Bytes picture = test::jpegFixture("baseline_restart.jpg");
    const std::size_t cut = 2 * kClusterBytes;
    const Bytes rest = test::slice(picture, cut, picture.size());
    test::FileBytes liveBytes(rest.size());
    std::transform(rest.begin(), rest.end(), liveBytes.begin(),
                   [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
    const test::FileBytes gone = test::noiseBytes(8 * kClusterBytes, 3);
    ASSERT_TRUE(volume.write({test::line({"write", "/gone.bin", volume.host("gone", gone)}),
                              test::line({"write", "/live.bin", volume.host("live", liveBytes)}),
                              test::line({"delete", "/gone.bin"})}));
    Bytes image = imageBytes();
    const std::uint64_t goneAt = sectorOf(image, asBytes(gone));
    const std::uint64_t liveAt = sectorOf(image, rest);
    // Within the distance every block is searched, so only the bitmap keeps it out.
    ASSERT_LT(liveAt > goneAt ? liveAt - goneAt : goneAt - liveAt, kReassemblyLimits.searchSectors);
    // The deleted file's clusters now hold the picture's first piece, then zeros.
    Bytes freed(8 * kClusterBytes, std::byte{0});
    std::copy(picture.begin(), picture.begin() + static_cast<long>(cut), freed.begin());
    test::writeAt(volume.image(), goneAt * kSectorSize, freed);

    test::ImageSource source(volume.image());
    SignatureTable table;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, table));
    test::RecordingSink sink;
    runPictureSearch(source, {0, sectors}, table, nullptr, sink, silentObserver());
    const FinishedPicture* found = test::pictureAt(sink.pictures, goneAt);
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(found->complete);
    EXPECT_TRUE(found->pieces.empty());
}

}  // namespace
}  // namespace qvx
