// A sink that reads the pictures' bytes from the source itself gets them measured without
// copies: the pass must find the same pictures, with the same names, ends, pieces and verdicts,
// as for a sink that keeps every collected byte, and the bytes it leaves out are the sectors
// from the picture's first on the source.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving_fixtures.h"
#include "carving_pictures.h"
#include "core/memory_sector_source.h"
#include "jpeg_fixture_files.h"

namespace qvx {
namespace {

using Disk = std::vector<std::byte>;

class SinkWithoutBytes final : public PictureSink {
  public:
    void AddThumbnail(FinishedPicture picture) override { pictures.push_back(std::move(picture)); }
    bool needsBytes() const override { return false; }
    std::vector<FinishedPicture> pictures;
};

std::vector<std::byte> asDiskBytes(const test::Bytes& bytes) {
    std::vector<std::byte> out(bytes.size());
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

// A disk of marked sectors with `placed` files at their sectors.
Disk diskOf(std::uint64_t sectors, const std::map<std::uint64_t, Disk>& placed) {
    Disk disk = asDiskBytes([&] {
        const auto marked = test::markedDisk(sectors, {});
        test::Bytes bytes(marked.size());
        std::memcpy(bytes.data(), marked.data(), marked.size());
        return bytes;
    }());
    for (const auto& [sector, bytes] : placed) {
        std::copy(bytes.begin(), bytes.end(),
                  disk.begin() + static_cast<long>(sector * kSectorSize));
    }
    return disk;
}

Disk slice(const Disk& bytes, std::size_t from, std::size_t to) {
    return Disk(bytes.begin() + static_cast<long>(from),
                bytes.begin() + static_cast<long>(std::min(to, bytes.size())));
}

// A JPEG of exactly `size` bytes (JFIF, one scan).
Disk jpegOfSize(std::size_t size, std::uint32_t seed) {
    const std::size_t header = test::jfifJpeg(0, seed).size();
    return asDiskBytes(test::jfifJpeg(size - header, seed));
}

void expectSameSearch(const Disk& disk, const std::set<std::uint64_t>& unreadable,
                      const std::string& what) {
    static SignatureTable general;
    static SignatureTable thorough;
    static const bool loaded = loadSignatureTableBesideExecutable(kGeneralTableFile, general) &&
                               loadSignatureTableBesideExecutable(kThoroughTableFile, thorough);
    ASSERT_TRUE(loaded);
    for (const bool both : {false, true}) {
        SCOPED_TRACE(what + (both ? ", both passes" : ", General pass"));
        MemorySectorSource keptSource(disk, unreadable);
        MemorySectorSource followedSource(disk, unreadable);
        test::RecordingSink kept;
        SinkWithoutBytes followed;
        const SectorRange range{0, disk.size() / kSectorSize};
        const SearchResult a = runPictureSearch(keptSource, range, general,
                                                both ? &thorough : nullptr, kept, silentObserver());
        const SearchResult b = runPictureSearch(
            followedSource, range, general, both ? &thorough : nullptr, followed, silentObserver());
        EXPECT_EQ(a.general.pictures.size(), b.general.pictures.size());
        EXPECT_EQ(a.unreadable().count(), b.unreadable().count());
        ASSERT_EQ(kept.pictures.size(), followed.pictures.size());
        for (std::size_t i = 0; i < kept.pictures.size(); ++i) {
            const FinishedPicture& k = kept.pictures[i];
            const FinishedPicture& f = followed.pictures[i];
            SCOPED_TRACE(k.name);
            EXPECT_EQ(f.name, k.name);
            EXPECT_EQ(f.itemIndex, k.itemIndex);
            EXPECT_EQ(f.firstSector, k.firstSector);
            EXPECT_EQ(f.length, k.length);
            EXPECT_EQ(f.complete, k.complete);
            EXPECT_EQ(f.collectedBytes(), k.collectedBytes());
            ASSERT_EQ(f.pieces.size(), k.pieces.size());
            for (std::size_t p = 0; p < k.pieces.size(); ++p) {
                EXPECT_EQ(f.pieces[p].firstSector, k.pieces[p].firstSector);
                EXPECT_EQ(f.pieces[p].length, k.pieces[p].length);
            }
            if (f.bytes.empty()) {
                // Left on the source: only a picture whose end is sure, in one piece.
                EXPECT_TRUE(f.complete);
                EXPECT_TRUE(f.pieces.empty());
                EXPECT_EQ(slice(disk, f.firstSector * kSectorSize,
                                f.firstSector * kSectorSize + f.collectedBytes()),
                          k.bytes);
            } else {
                EXPECT_EQ(f.bytes, k.bytes);
            }
        }
    }
}

// The pictures of the General pass over `disk` for a sink that keeps no bytes.
std::vector<FinishedPicture> generalPassWithoutBytes(const Disk& disk) {
    SinkWithoutBytes sink;
    MemorySectorSource source(disk);
    SignatureTable general;
    EXPECT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, general));
    runPictureSearch(source, {0, disk.size() / kSectorSize}, general, nullptr, sink,
                     silentObserver());
    return std::move(sink.pictures);
}

// Pictures of every kind the tables know, with the parts that trouble a carver, between
// marked sectors: the same search either way, and the intact JPEGs leave their bytes on the
// source (but the smallest, whose scans end within the first sectors copied).
TEST(CarvingWithoutCopies, FindsAndMeasuresTheSamePictures) {
    const Disk photo = asDiskBytes(test::cameraJpeg(512, 20000, 1));
    const Disk restart = test::jpegFixture("baseline_restart.jpg");
    const Disk baseline = test::jpegFixture("baseline_420.jpg");
    const Disk text = [] {
        const std::string_view line = "A line of a text file, 0123456789.\n";
        Disk bytes(2 * kSectorSize);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::byte>(line[i % line.size()]);
        }
        return bytes;
    }();
    const std::map<std::uint64_t, Disk> placed{
        {10, photo},
        {60, asDiskBytes(test::cameraJpeg(1024, 9000, 2))},
        {90, asDiskBytes(test::bmpPicture(40, 30))},
        {110, asDiskBytes(test::icoPicture())},
        {130, asDiskBytes(test::pngPicture(test::scanBytes(3000, 4)))},
        {150, asDiskBytes(test::cr3Picture())},
        {200, asDiskBytes(test::rw2Picture())},
        {260, asDiskBytes(test::heicPicture(5000))},
        {300, asDiskBytes(test::webpPicture(3000))},
        {330, test::jpegFixture("progressive.jpg")},
        {400, restart},
        {500, test::jpegFixture("grayscale.jpg")},
        // The last byte of the window (sector 1023) is the 0xFF of the end marker, then of
        // the fill bytes before it.
        {1000, jpegOfSize((1024 - 1000) * kSectorSize + 1, 6)},
        {1030, asDiskBytes(test::jfifJpeg(30000, 7))},
        {2000,
         [] {
             Disk jpeg = jpegOfSize((2048 - 2000) * kSectorSize + 2, 8);
             jpeg.insert(jpeg.end() - 2, std::byte{0xFF});  // FF FF D9 across the boundary
             return jpeg;
         }()},
        // Split around zeros, around text, around random data; cut by the next picture, which
        // is decoded as it may hold a piece of the broken one.
        {2100, slice(baseline, 0, 5 * kSectorSize)},
        {2105, Disk(3 * kSectorSize, std::byte{0})},
        {2108, slice(baseline, 5 * kSectorSize, baseline.size())},
        {2200, slice(restart, 0, 6 * kSectorSize)},
        {2206, text},
        {2208, slice(restart, 6 * kSectorSize, restart.size())},
        {2300, slice(baseline, 0, 7 * kSectorSize)},
        {2307, test::fillerBytes(test::Filler::Random, 4 * kSectorSize, 9)},
        {2311, slice(baseline, 7 * kSectorSize, baseline.size())},
        {2400, slice(photo, 0, 12 * kSectorSize)},
        {2412, asDiskBytes(test::jfifJpeg(40000, 5))},
        // A picture the disk's end cuts.
        {2500, slice(asDiskBytes(test::jfifJpeg(60000, 9)), 0, 40 * kSectorSize)},
    };
    const Disk disk = diskOf(2540, placed);
    expectSameSearch(disk, {}, "pictures of every kind");
    // Unreadable sectors in a photo's scan read as zeros, then as zeros again.
    expectSameSearch(disk, {30, 31, 1040}, "unreadable sectors inside pictures");

    std::set<std::uint64_t> leftOnTheSource;
    for (const FinishedPicture& picture : generalPassWithoutBytes(disk)) {
        if (picture.bytes.empty()) {
            leftOnTheSource.insert(picture.firstSector);
        }
    }
    for (const std::uint64_t sector : {10, 60, 400, 1000, 1030, 2000}) {
        EXPECT_TRUE(leftOnTheSource.contains(sector)) << sector;
    }
    EXPECT_FALSE(leftOnTheSource.contains(2412));  // after a break: decoded
}

// A picture larger than the buffer the pass reserves (16 MiB) is read back at once instead of
// being copied on: the same search, with a thumbnail inside its chunk past the reservation (the
// pass reads the rest back to see it is inside) and unreadable sectors in the part read back.
TEST(CarvingWithoutCopies, APictureLargerThanItsReservedBufferIsMeasuredTheSame) {
    constexpr std::size_t kData = std::size_t{18} << 20;
    constexpr std::size_t kDataStart = 8 + 25 + 8;  // signature, IHDR, IDAT's length and type
    test::Bytes data = test::scanBytes(kData, 11);
    const test::Bytes thumbnail = test::thumbnailJpeg();
    const std::size_t thumbnailAt = (std::size_t{17} << 20) - kDataStart;  // a sector start
    std::copy(thumbnail.begin(), thumbnail.end(), data.begin() + static_cast<long>(thumbnailAt));
    const Disk png = asDiskBytes(test::pngPicture(data));
    const std::uint64_t afterPng = 4 + (png.size() + kSectorSize - 1) / kSectorSize;
    const Disk disk =
        diskOf(afterPng + 80, {{4, png}, {afterPng + 10, asDiskBytes(test::jfifJpeg(20000, 3))}});
    expectSameSearch(disk, {}, "a picture larger than its reserved buffer");
    const std::vector<FinishedPicture> pictures = generalPassWithoutBytes(disk);
    ASSERT_EQ(pictures.size(), 2U);
    const FinishedPicture& big = pictures[0];
    EXPECT_EQ(big.length, png.size());
    EXPECT_TRUE(big.complete);
    EXPECT_EQ(big.bytes, slice(disk, 4 * kSectorSize, 4 * kSectorSize + big.collectedBytes()));

    const std::uint64_t pastReservation = 4 + (std::uint64_t{17} << 20) / kSectorSize + 300;
    expectSameSearch(disk, {pastReservation, pastReservation + 1},
                     "unreadable sectors in the part read back");
}

}  // namespace
}  // namespace qvx
