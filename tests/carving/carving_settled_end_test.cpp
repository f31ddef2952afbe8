// A picture whose structure settles where it ends is finished there: the sectors after it, up
// to the next signature or the range's end, are neither collected nor held, and a signature
// among them opens a picture as usual.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/picture_end.h"
#include "carving_fixtures.h"
#include "carving_pictures.h"
#include "core/memory_sector_source.h"

namespace qvx {
namespace {

using test::Bytes;

// A TIFF written as many programs write it: the strip first, its directory after it.
Bytes tiffWithDirectoryLast(std::uint32_t stripBytes) {
    const std::uint32_t directory = 8 + stripBytes;
    test::ByteBuilder b;
    b.text("II").le16(42).le32(directory).bytes(test::scanBytes(stripBytes, 41));
    b.le16(2);
    b.le16(273).le16(4).le32(1).le32(8);
    b.le16(279).le16(4).le32(1).le32(stripBytes);
    b.le32(0);
    return b.take();
}

ByteSpan spanOf(const Bytes& bytes, std::size_t count) {
    return {reinterpret_cast<const std::byte*>(bytes.data()), std::min(count, bytes.size())};
}

TEST(CarvingSettledEnd, TheStructureSettlesTheEndOnlyWhenNoLaterByteCanMoveIt) {
    const Bytes rw2 = test::rw2Picture();
    const Bytes tiff = tiffWithDirectoryLast(3000);
    const Bytes heic = test::heicPicture(3000);
    Bytes heicThenText = heic;
    for (const char c : std::string("A line of text.")) {
        heicThenText.push_back(static_cast<std::uint8_t>(c));
    }
    const Bytes png = test::pngPicture(test::scanBytes(3000, 42));
    const Bytes bmp = test::bmpPicture(40, 30);
    const Bytes crw = test::crwPicture(3000);
    struct Case {
        std::string what;
        PictureFormat format;
        ByteSpan bytes;
        std::optional<std::uint64_t> end;
    };
    const Case cases[] = {
        // Its directory read, the strip past the bytes has the size the directory gives.
        {"RW2, first sector", PictureFormat::Tiff, spanOf(rw2, 512), rw2.size()},
        {"TIFF, directory not yet read", PictureFormat::Tiff, spanOf(tiff, 2048), std::nullopt},
        {"TIFF, directory read", PictureFormat::Tiff, spanOf(tiff, tiff.size()), tiff.size()},
        // Another top-level box may follow the last one until the bytes after it show none.
        {"HEIC, bytes end with it", PictureFormat::Box, spanOf(heic, heic.size()), std::nullopt},
        {"HEIC, text after it", PictureFormat::Box, spanOf(heicThenText, heicThenText.size()),
         heic.size()},
        {"PNG, before IEND", PictureFormat::Png, spanOf(png, png.size() - 12), std::nullopt},
        {"PNG, with IEND", PictureFormat::Png, spanOf(png, png.size()), png.size()},
        {"BMP, first sector", PictureFormat::Bmp, spanOf(bmp, 512), bmp.size()},
        // Its directory is found from its last bytes: any bytes might be the last.
        {"CRW, whole", PictureFormat::Crw, spanOf(crw, crw.size()), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settledEnd(c.format, c.bytes), c.end) << c.what;
    }
}

class SinkWithoutBytes final : public PictureSink {
  public:
    void AddThumbnail(FinishedPicture picture) override { pictures.push_back(std::move(picture)); }
    bool needsBytes() const override { return false; }
    std::vector<FinishedPicture> pictures;
};

std::uint64_t sectorBytes(std::size_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize * kSectorSize;
}

// Each picture followed by non-signature data for more than a window (the second up to the
// range's end), a photo between them: every picture comes back at its length with only its own
// sectors collected, for a sink that keeps the bytes (which holds no more) and for one that
// does not (left on the source).
TEST(CarvingSettledEnd, APictureFollowedByDataIsFinishedAtItsEndAndHoldsNoMore) {
    SignatureTable general;
    SignatureTable thorough;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, general));
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kThoroughTableFile, thorough));
    const Bytes photo = test::jfifJpeg(5000, 43);
    struct Case {
        std::string what;
        Bytes picture;
    };
    const Case cases[] = {
        {"RW2", test::rw2Picture()},
        // Its directory lies in the second window: settled only when that is collected.
        {"TIFF with its directory last", tiffWithDirectoryLast(700 * 1024)},
        {"PNG", test::pngPicture(test::scanBytes(40000, 44))},
        {"HEIC", test::heicPicture(30000)},
        {"BMP (Thorough table)", test::bmpPicture(400, 300)},
    };
    constexpr std::uint64_t kPhotoAt = 2500;
    constexpr std::uint64_t kSecondAt = 3000;
    constexpr std::uint64_t kRangeEnd = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto disk = test::markedDisk(
            kRangeEnd, {{10, c.picture}, {kPhotoAt, photo}, {kSecondAt, c.picture}});
        MemorySectorSource source(disk);
        test::RecordingSink keeping;
        SinkWithoutBytes leaving;
        runPictureSearch(source, {0, kRangeEnd}, general, &thorough, keeping, silentObserver());
        runPictureSearch(source, {0, kRangeEnd}, general, &thorough, leaving, silentObserver());
        ASSERT_EQ(keeping.pictures.size(), 3U);
        ASSERT_EQ(leaving.pictures.size(), 3U);
        for (std::size_t i = 0; i < 3; ++i) {
            const FinishedPicture& kept = keeping.pictures[i];
            const FinishedPicture& left = leaving.pictures[i];
            SCOPED_TRACE(kept.name);
            EXPECT_EQ(left.firstSector, kept.firstSector);
            EXPECT_TRUE(kept.complete);
            if (kept.firstSector == kPhotoAt) {
                EXPECT_EQ(kept.length, photo.size());
                continue;
            }
            EXPECT_EQ(kept.length, c.picture.size());
            EXPECT_EQ(kept.collectedBytes(), sectorBytes(c.picture.size()));
            EXPECT_EQ(kept.bytes.size(), sectorBytes(c.picture.size()));
            EXPECT_EQ(left.length, kept.length);
            EXPECT_TRUE(left.complete);
            EXPECT_EQ(left.collectedBytes(), kept.collectedBytes());
            EXPECT_TRUE(left.bytes.empty());
        }
    }
}

}  // namespace
}  // namespace qvx
