// The carving passes with the delivered signature tables over disks that hold pictures laid
// out as cameras and programs write them: each picture must come back once, whole and byte for
// byte, however its inner parts fall on sector boundaries.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving_fixtures.h"
#include "carving_pictures.h"
#include "core/memory_sector_source.h"

namespace qvx {
namespace {

using test::Bytes;
using test::RecordingSink;
using Placed = std::map<std::uint64_t, Bytes>;  // first sector -> file

SignatureTable deliveredTable(std::string_view name) {
    SignatureTable table;
    EXPECT_TRUE(loadSignatureTableBesideExecutable(name, table)) << name;
    return table;
}

std::uint64_t sectorsOf(const Placed& placed, std::uint64_t tail = 64) {
    std::uint64_t end = 0;
    for (const auto& [sector, bytes] : placed) {
        end = std::max(end, sector + (bytes.size() + kSectorSize - 1) / kSectorSize);
    }
    return end + tail;
}

std::vector<FinishedPicture> carve(const std::vector<std::byte>& disk, bool thorough) {
    static const SignatureTable general = deliveredTable(kGeneralTableFile);
    static const SignatureTable thoroughTable = deliveredTable(kThoroughTableFile);
    MemorySectorSource source(disk);
    RecordingSink sink;
    runPictureSearch(source, {0, disk.size() / kSectorSize}, general,
                     thorough ? &thoroughTable : nullptr, sink, silentObserver());
    return std::move(sink.pictures);
}

Bytes keptBytes(const FinishedPicture& picture) {
    const std::size_t length = std::min(picture.length.value_or(0), picture.bytes.size());
    Bytes bytes(length);
    std::memcpy(bytes.data(), picture.bytes.data(), length);
    return bytes;
}

std::string describe(const std::vector<FinishedPicture>& pictures) {
    std::string text;
    for (const auto& p : pictures) {
        text += p.name + " at " + std::to_string(p.firstSector) + " (" +
                std::to_string(p.length.value_or(0)) + " of " + std::to_string(p.bytes.size()) +
                (p.complete ? ")\n" : ", incomplete)\n");
    }
    return text;
}

// Every placed file comes back exactly once, complete and byte for byte, and nothing else is
// found (the files on these disks are all the pictures there are).
void expectEachOnceWhole(const Placed& placed, const std::string& what) {
    const auto disk = test::markedDisk(sectorsOf(placed), {placed.begin(), placed.end()});
    for (const bool thorough : {false, true}) {
        const auto pictures = carve(disk, thorough);
        const std::string context =
            what + (thorough ? ", both passes" : ", General pass") + "\n" + describe(pictures);
        ASSERT_EQ(pictures.size(), placed.size()) << context;
        for (const auto& picture : pictures) {
            const auto original = placed.find(picture.firstSector);
            ASSERT_NE(original, placed.end()) << context;
            EXPECT_TRUE(picture.complete) << picture.name << ": " << context;
            EXPECT_EQ(keptBytes(picture), original->second) << picture.name << ": " << context;
        }
    }
}

TEST(CarvingStructure, AnEmbeddedThumbnailAtASectorBoundaryStaysInsideItsPhoto) {
    for (const std::size_t thumbnailAt : {512, 1024, 1536}) {
        expectEachOnceWhole({{10, test::cameraJpeg(thumbnailAt, 20000, 1)},
                             {100, test::cameraJpeg(thumbnailAt, 9000, 2)}},
                            "thumbnail at byte " + std::to_string(thumbnailAt));
    }
}

TEST(CarvingStructure, LooseSignaturesInsidePhotosAndFileSystemDataAreNotPictures) {
    const Bytes bmpLike = test::ByteBuilder().text("BM").bytes(test::scanBytes(40, 21)).take();
    const Bytes icoLike = test::ByteBuilder().le16(0).le16(1).bytes(test::scanBytes(40, 22)).take();
    const Bytes riffLike = test::ByteBuilder().text("RIFF").le32(60000).text("WEBPVP8 ").take();
    // The photo's scan runs from about byte 800 to past 10,000: sectors 4 to 19 lie inside it.
    const Bytes photo = test::cameraJpeg(
        512, 12000, 3, {{4 * 512, bmpLike}, {7 * 512, icoLike}, {9 * 512, riffLike}});
    const Bytes wave =
        test::ByteBuilder().text("RIFF").le32(5000).text("WAVEfmt ").fill(5000, 0x10).take();
    Placed placed = {{10, photo}};
    auto disk = test::markedDisk(200, {{10, photo}, {60, test::upcaseTable(8)}, {80, wave}});
    for (const bool thorough : {false, true}) {
        const auto pictures = carve(disk, thorough);
        ASSERT_EQ(pictures.size(), 1u) << describe(pictures);
        EXPECT_EQ(pictures[0].firstSector, 10u);
        EXPECT_EQ(keptBytes(pictures[0]), photo);
    }
}

TEST(CarvingStructure, SaneBitmapsAndIconsAreStillFound) {
    // Found by the Thorough table only: both passes, with the photo the General pass finds.
    const Placed placed = {{10, test::bmpPicture(40, 30)},
                           {30, test::icoPicture()},
                           {50, test::cameraJpeg(512, 4000, 4)}};
    const auto disk = test::markedDisk(sectorsOf(placed), {placed.begin(), placed.end()});
    const auto pictures = carve(disk, true);
    ASSERT_EQ(pictures.size(), 3u) << describe(pictures);
    std::map<std::uint64_t, const FinishedPicture*> bySector;
    for (const auto& p : pictures) {
        bySector[p.firstSector] = &p;
    }
    for (const auto& [sector, original] : placed) {
        ASSERT_TRUE(bySector.contains(sector)) << sector << "\n" << describe(pictures);
        EXPECT_EQ(keptBytes(*bySector[sector]), original) << bySector[sector]->name;
    }
    EXPECT_EQ(bySector[50]->name, "VOKA00001.jpg");
    EXPECT_EQ(bySector[10]->name, "MEXU00001.bmp");
    EXPECT_EQ(bySector[30]->name, "MEXU00002.ico");
}

TEST(CarvingStructure, RawFilesKeepTheirInnerHeadersAndPreviews) {
    expectEachOnceWhole({{10, test::cr3Picture()}, {40, test::rw2Picture()}}, "CR3 and RW2");
}

TEST(CarvingStructure, PicturesInsideChunksAndBoxesStayInside) {
    // A PNG whose image data holds a JPEG header at a sector start.
    Bytes data = test::scanBytes(4000, 30);
    const Bytes jfif = test::jfifJpeg(100, 31);
    std::copy(jfif.begin(), jfif.begin() + 40, data.begin() + (1024 - 41));  // IDAT data at 41
    expectEachOnceWhole({{10, test::pngPicture(data)}, {30, test::heicPicture(3000)}},
                        "PNG and HEIC");
}

TEST(CarvingStructure, NewTypesInTheGeneralTableAreFoundWithTheirEnds) {
    expectEachOnceWhole({{10, test::crwPicture(5000)},
                         {30, test::x3fPicture(6000)},
                         {50, test::heicPicture(4000)},
                         {70, test::webpPicture(3001)}},
                        "CRW, X3F, HEIC, WebP");
}

TEST(CarvingStructure, APhotoStartingInsideEntropyCodedDataStartsANewPicture) {
    // The second photo was written over the first one's last sectors: the first ends there,
    // without its end marker, and is kept up to there, marked incomplete.
    const Bytes first = test::cameraJpeg(512, 20000, 5);
    const Bytes second = test::jfifJpeg(3000, 6);
    const std::uint64_t secondAt = 10 + 30;
    const auto disk = test::markedDisk(200, {{10, first}, {secondAt, second}});
    for (const bool thorough : {false, true}) {
        const auto pictures = carve(disk, thorough);
        ASSERT_EQ(pictures.size(), 2u) << describe(pictures);
        EXPECT_FALSE(pictures[0].complete);
        EXPECT_EQ(keptBytes(pictures[0]), Bytes(first.begin(), first.begin() + 30 * 512));
        EXPECT_TRUE(pictures[1].complete);
        EXPECT_EQ(keptBytes(pictures[1]), second);
    }
}

TEST(CarvingStructure, APictureWithoutAnEndIsCutWhereItsStructureStopsBeingValid) {
    // The first 12 sectors of a photo, then an ext2 indirect block (block numbers, no marker),
    // then what else was on the disk. Before the mend it ran on to the next signature.
    const Bytes photo = test::cameraJpeg(512, 40000, 7);
    const Bytes head(photo.begin(), photo.begin() + 12 * 512);
    test::ByteBuilder indirect;
    for (std::uint32_t block = 0; block < 128; ++block) {
        indirect.le32(70000 + block);
    }
    const Bytes binary =
        test::ByteBuilder().bytes(test::scanBytes(300, 8)).bytes({0xFF, 0x12}).fill(700, 1).take();
    struct Case {
        std::string what;
        Bytes after;
        std::size_t kept;
    };
    const Case cases[] = {
        {"free space (zeros) after it", Bytes(100 * 512, 0), 13 * 512},
        {"another file's bytes after it", binary, 13 * 512 + 300},
    };
    for (const auto& c : cases) {
        const Bytes next = test::jfifJpeg(2000, 9);
        const auto disk =
            test::markedDisk(400, {{10, head}, {22, indirect.get()}, {23, c.after}, {300, next}});
        const auto pictures = carve(disk, true);
        ASSERT_EQ(pictures.size(), 2u) << c.what << "\n" << describe(pictures);
        EXPECT_FALSE(pictures[0].complete) << c.what;
        ASSERT_EQ(pictures[0].length, c.kept) << c.what;
        EXPECT_EQ(std::memcmp(pictures[0].bytes.data(), disk.data() + 10 * 512, c.kept), 0);
        EXPECT_TRUE(pictures[1].complete) << c.what;
        EXPECT_EQ(keptBytes(pictures[1]), next) << c.what;
    }
}

}  // namespace
}  // namespace qvx
