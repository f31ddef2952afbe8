// A search of a whole disk, from its partition table on: a picture broken inside a FAT
// partition at an offset is joined block by block of that volume's clusters, as a search of
// the partition alone joins it. Sector by sector, the candidates within the limit would not
// reach its second piece. A TIFF there is joined by its clusters as well.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/reassembly.h"
#include "carving/volume_blocks.h"
#include "fat_volume_fixture.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"
#include "tiff_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;
using test::Filler;
using test::gap;
using test::piece;

constexpr std::uint64_t kClusterSectors = 4;
constexpr std::size_t kClusterBytes = kClusterSectors * kSectorSize;

TEST(ReassemblyDisk, APictureBrokenInAPartitionIsJoinedByItsVolumesClusters) {
    QVX_SKIP_UNLESS_TOOL("sfdisk");
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const test::TempDir dir;
    const std::uint64_t start = 2048;
    const std::uint64_t size = 32768;
    const std::uint64_t diskSectors = start + size + 2048;
    const auto image = test::makeImage(dir / "disk.img", diskSectors * kSectorSize);
    ASSERT_TRUE(test::partitionWithSfdisk(image, "label: dos\nstart=" + std::to_string(start) +
                                                     ", size=" + std::to_string(size) +
                                                     ", type=6\n"));
    test::formatFat16WithAFile(image, start, size, kClusterSectors, "other.jpg");

    // More clusters of another file's data between the pieces than the candidates tried per
    // break, counted in sectors.
    // A Deflate TIFF after it, around random data too.
    const std::vector<Bytes> pictures{test::jpegFixture("plain.png"),
                                      test::tiffPicture({test::TiffCoding::Deflate})};
    const std::size_t gapClusters = kReassemblyLimits.candidatesPerBreak / kClusterSectors + 8;
    test::DiskLayout layout(kClusterBytes);
    std::vector<std::uint64_t> firstSectors;
    test::layOut(layout,
                 {piece(0, 0, 6), gap(Filler::Random, gapClusters), piece(0, 6),
                  gap(Filler::Zeros, 2), piece(1, 0, 5), gap(Filler::Random, 3), piece(1, 5)},
                 pictures, kClusterBytes, firstSectors);
    // Well inside the data area (which starts some 100 sectors into the volume), in free
    // clusters, at a cluster boundary: the data area and these are cluster-aligned alike.
    const std::uint64_t placed = start + 128 + 4000;
    test::ImageSource probe(image);
    const auto volumes = volumesWithin(probe, 0, diskSectors);
    ASSERT_EQ(volumes.size(), 1u);
    const std::uint64_t aligned = volumes[0].grid.origin + (placed - volumes[0].grid.origin) /
                                                               kClusterSectors * kClusterSectors;
    test::writeAt(image, aligned * kSectorSize, layout.bytes());

    test::ImageSource source(image);
    SignatureTable table;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, table));
    test::RecordingSink sink;
    runPictureSearch(source, {0, diskSectors}, table, nullptr, sink, silentObserver());
    const Bytes live = test::jpegFixture("other.jpg");
    for (const FinishedPicture& found : sink.pictures) {
        const Bytes bytes = test::kept(found);
        EXPECT_TRUE(!found.complete || bytes == live ||
                    std::find(pictures.begin(), pictures.end(), bytes) != pictures.end())
            << "wrongly joined: " << found.name;
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const FinishedPicture* found = test::pictureAt(sink.pictures, aligned + firstSectors[i]);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->complete);
        EXPECT_EQ(test::kept(*found), pictures[i]);
        EXPECT_EQ(found->pieces.size(), 2u);
    }
}

}  // namespace
}  // namespace qvx
