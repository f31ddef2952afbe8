#include "carving/picture_end.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "carving_pictures.h"

namespace qvx {
namespace {

using test::ByteBuilder;
using Bytes = std::vector<std::uint8_t>;

ByteSpan spanOf(const Bytes& bytes) {
    return std::as_bytes(std::span(bytes));
}

// A picture and the length of the file it is, followed by bytes that are not part of it (as
// a carved picture runs on into the next sectors).
struct Fixture {
    std::string name;
    Bytes bytes;
    std::size_t end;
    bool boxes = false;  // made of ISO media or JPEG 2000 boxes
};

Fixture withTail(std::string name, Bytes picture, Bytes tail, bool boxes = false) {
    const std::size_t end = picture.size();
    picture.insert(picture.end(), tail.begin(), tail.end());
    return {std::move(name), std::move(picture), end, boxes};
}

// Bytes that could be mistaken for structure: markers, trailers, box and chunk names.
const Bytes kConfusingTail = ByteBuilder()
                                 .bytes({0xFF, 0xD9, 0x3B, 0x00, 0x00, 0x00, 0x10})
                                 .text("mdatIEND")
                                 .fill(40, 0x00)
                                 .fill(20, 0xFF)
                                 .take();

void segment(ByteBuilder& b, std::uint8_t marker, const Bytes& payload) {
    b.byte(0xFF).byte(marker).be16(static_cast<std::uint32_t>(payload.size() + 2)).bytes(payload);
}

Bytes filled(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

// SOI, an EXIF segment carrying a thumbnail with its own end marker, tables, one scan with
// stuffed bytes, restart markers and a fill byte before the end marker.
Bytes baselineJpeg() {
    ByteBuilder exif;
    exif.text(std::string_view("Exif\0\0", 6)).text("II*").byte(0).le32(8);
    exif.bytes(
        {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x01, 0x02, 0xFF, 0xDA, 0x00, 0x02, 0x55, 0xFF, 0xD9});
    ByteBuilder b;
    b.bytes({0xFF, 0xD8});
    segment(b, 0xE1, exif.take());
    segment(b, 0xDB, filled(65, 0x01));
    segment(b, 0xC0, filled(15, 0x08));
    segment(b, 0xC4, filled(20, 0x02));
    segment(b, 0xDD, {0x00, 0x04});  // restart interval
    segment(b, 0xDA, filled(10, 0x00));
    b.bytes({0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78, 0xFF, 0xD7, 0x9A, 0xFF, 0x00});
    b.bytes({0xFF, 0xFF, 0xD9});
    return b.take();
}

// Several scans with tables between them, as progressive JPEGs have.
Bytes progressiveJpeg() {
    ByteBuilder b;
    b.bytes({0xFF, 0xD8});
    segment(b, 0xE0, ByteBuilder().text("JFIF").fill(10, 0).take());
    segment(b, 0xDB, filled(65, 0x01));
    segment(b, 0xC2, filled(15, 0x08));
    for (int scan = 0; scan < 3; ++scan) {
        segment(b, 0xC4, filled(20, 0x02));
        segment(b, 0xDA, filled(10, 0x00));
        b.bytes({0x11, 0xFF, 0x00, 0x22, 0x33});
    }
    b.bytes({0xFF, 0xD9});
    return b.take();
}

// A multi-picture file: the first picture's index places a second JPEG after it.
Bytes multiPictureJpeg() {
    ByteBuilder second;
    second.bytes({0xFF, 0xD8});
    segment(second, 0xDA, filled(10, 0x00));
    second.bytes({0x01, 0x02, 0x03, 0xFF, 0xD9});

    constexpr std::size_t kApp2 = 2;                  // the segment follows SOI
    constexpr std::size_t kTiffHeader = kApp2 + 8;    // marker, length, "MPF\0"
    constexpr std::size_t kEntries = 8 + 2 + 12 + 4;  // header, IFD with one entry
    ByteBuilder first;
    first.bytes({0xFF, 0xD8});
    ByteBuilder mpf;
    mpf.text(std::string_view("MPF\0", 4)).text("II*").byte(0).le32(8);
    mpf.le16(1).le16(0xB002).le16(7).le32(32).le32(kEntries).le32(0);
    const std::size_t firstSizeAt = first.size() + 4 + mpf.size() + 4;
    mpf.le32(0x20000).le32(0).le32(0).le32(0);        // first picture (size patched below)
    mpf.le32(0).le32(second.size()).le32(0).le32(0);  // second picture (offset patched below)
    segment(first, 0xE2, mpf.take());
    segment(first, 0xDA, filled(10, 0x00));
    first.bytes({0x44, 0xFF, 0xD9});
    Bytes file = first.take();
    const std::size_t secondOffset = file.size() - kTiffHeader;
    auto patch = [&](std::size_t at, std::size_t value) {
        for (int i = 0; i < 4; ++i) {
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    patch(firstSizeAt, file.size());
    patch(firstSizeAt + 16 + 4, secondOffset);
    file.insert(file.end(), second.get().begin(), second.get().end());
    return file;
}

Bytes png() {
    ByteBuilder b;
    b.text("\x89PNG\r\n\x1A\n");
    test::pngChunk(b, "IHDR", ByteBuilder().be32(1).be32(1).bytes({8, 2, 0, 0, 0}).take());
    test::pngChunk(b, "IDAT", {0x78, 0x9C, 0x49, 0x45, 0x4E});  // "IEN" inside the data
    test::pngChunk(b, "IEND", {});
    return b.take();
}

Bytes gif() {
    ByteBuilder b;
    b.text("GIF89a").le16(2).le16(2).byte(0x80).byte(0).byte(0);  // global table of 2 colours
    b.fill(6, 0x3B);                                              // the table: trailer bytes
    b.bytes({0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});    // graphic control extension
    b.byte(0x2C).le16(0).le16(0).le16(2).le16(2).byte(0x81);      // descriptor, local table
    b.fill(12, 0x00);
    b.byte(0x02).bytes({0x03, 0x3B, 0x21, 0x2C}).bytes({0x01, 0x3B}).byte(0x00);
    b.bytes({0x21, 0xFE, 0x02, 'h', 'i', 0x00});  // comment extension
    b.byte(0x3B);
    return b.take();
}

Bytes bmp() {
    ByteBuilder b;
    const std::uint32_t size = 14 + 40 + 8;
    b.text("BM").le32(size).le32(0).le32(54);
    b.le32(40).le32(2).le32(1).le16(1).le16(24).le32(0).le32(8).le32(2835).le32(2835).le32(0).le32(
        0);
    b.bytes({1, 2, 3, 4, 5, 6, 0, 0});
    return b.take();
}

Bytes webp(std::size_t payload) {
    ByteBuilder b;
    const std::size_t padded = payload + payload % 2;  // RIFF pads odd chunks
    b.text("RIFF").le32(4 + 8 + padded).text("WEBP").text("VP8L").le32(payload);
    b.fill(payload, 0x2F);
    b.fill(padded - payload, 0);
    return b.take();
}

// Which part of a TIFF lies furthest in the file.
enum class TiffLast { Strip, Tile, Thumbnail, Value };

// A TIFF with IFD0 (two strips, a sub-IFD, an EXIF IFD) chained to IFD1 (a JPEG thumbnail);
// the sub-IFD holds a tile, the EXIF IFD a value stored out of line. `last` goes at the end.
Bytes tiff(bool bigEndian, TiffLast last, std::string_view magic = {}) {
    ByteBuilder b(bigEndian);
    b.text(bigEndian ? "MM" : "II").u16(42).u32(8);
    // Data blocks after the directories, at 168: value (16), thumbnail (32), strips (2 x 40),
    // tile (64); `last` is moved behind the others.
    struct Block {
        TiffLast kind;
        std::size_t size;
        std::size_t at = 0;
    };
    std::vector<Block> blocks = {{TiffLast::Value, 16},
                                 {TiffLast::Thumbnail, 32},
                                 {TiffLast::Strip, 80},
                                 {TiffLast::Tile, 64}};
    std::stable_partition(blocks.begin(), blocks.end(),
                          [&](const Block& block) { return block.kind != last; });
    std::size_t at = 168;
    for (auto& block : blocks) {
        block.at = at;
        at += block.size;
    }
    auto where = [&](TiffLast kind) {
        return std::find_if(blocks.begin(), blocks.end(),
                            [&](const Block& block) { return block.kind == kind; })
            ->at;
    };
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::uint32_t value) {
        b.u16(tag).u16(type).u32(count);
        if (type == 3 && count == 1) {
            b.u16(value).u16(0);
        } else {
            b.u32(value);
        }
    };
    // IFD0 at 8: 5 entries, ends at 74; strip arrays at 74 and 82.
    b.u16(5);
    entry(256, 3, 1, 16);
    entry(273, 4, 2, 74);
    entry(279, 4, 2, 82);
    entry(330, 4, 1, 138);
    entry(34665, 4, 1, 90);
    b.u32(108);
    const std::size_t strip = where(TiffLast::Strip);
    b.u32(strip).u32(strip + 40).u32(40).u32(40);
    // EXIF IFD at 90: a user comment stored out of line.
    b.u16(1);
    entry(37510, 7, 16, static_cast<std::uint32_t>(where(TiffLast::Value)));
    b.u32(0);
    // IFD1 at 108: the thumbnail.
    b.u16(2);
    entry(513, 4, 1, static_cast<std::uint32_t>(where(TiffLast::Thumbnail)));
    entry(514, 4, 1, 32);
    b.u32(0);
    // Sub-IFD at 138: one tile given as SHORT values.
    b.u16(2);
    entry(324, 3, 1, static_cast<std::uint32_t>(where(TiffLast::Tile)));
    entry(325, 3, 1, 64);
    b.u32(0);
    b.fill(at - b.size(), 0x5A);
    Bytes file = b.take();
    if (!magic.empty()) {
        std::copy(magic.begin(), magic.end(), file.begin());
    }
    return file;
}

Bytes isoMedia() {
    ByteBuilder b;
    b.be32(24).text("ftypheic").be32(0).text("mif1heic");
    b.be32(32).text("meta").fill(24, 0x01);
    b.be32(1).text("mdat").be64(16 + 40).fill(40, 0x02);
    return b.take();
}

Bytes jpeg2000() {
    ByteBuilder b;
    b.be32(12).text("jP  ").bytes({0x0D, 0x0A, 0x87, 0x0A});
    b.be32(20).text("ftypjp2 ").be32(0).text("jp2 ");
    b.be32(16).text("jp2h").fill(8, 0x03);
    b.be32(20).text("jp2c").bytes({0xFF, 0x4F, 0xFF, 0x51}).fill(6, 0).bytes({0xFF, 0xD9});
    return b.take();
}

Bytes icon() {
    ByteBuilder b;
    b.le16(0).le16(1).le16(2);
    b.bytes({16, 16, 0, 0}).le16(1).le16(32).le32(20).le32(38 + 30);  // second in the file
    b.bytes({32, 32, 0, 0}).le16(1).le16(32).le32(30).le32(38);
    b.fill(50, 0x44);
    return b.take();
}

Bytes raf() {
    ByteBuilder b;
    b.text("FUJIFILMCCD-RAW 0201FF383501").fill(84 - 28, 0x20);
    b.be32(108).be32(50).be32(158).be32(20).be32(178).be32(100);
    b.fill(170, 0x66);
    return b.take();
}

std::vector<Fixture> intactPictures() {
    return {
        withTail("baseline JPEG with an EXIF thumbnail", baselineJpeg(), kConfusingTail),
        withTail("progressive JPEG", progressiveJpeg(), kConfusingTail),
        withTail("multi-picture JPEG", multiPictureJpeg(), kConfusingTail),
        withTail("PNG", png(), kConfusingTail),
        withTail("GIF", gif(), kConfusingTail),
        withTail("BMP", bmp(), kConfusingTail),
        withTail("WebP, even", webp(10), kConfusingTail),
        withTail("WebP, odd", webp(11), kConfusingTail),
        withTail("TIFF LE, strips last", tiff(false, TiffLast::Strip), kConfusingTail),
        withTail("TIFF LE, tile last", tiff(false, TiffLast::Tile), kConfusingTail),
        withTail("TIFF LE, thumbnail last", tiff(false, TiffLast::Thumbnail), kConfusingTail),
        withTail("TIFF LE, value last", tiff(false, TiffLast::Value), kConfusingTail),
        withTail("TIFF BE, strips last", tiff(true, TiffLast::Strip), kConfusingTail),
        withTail("TIFF BE, tile last", tiff(true, TiffLast::Tile), kConfusingTail),
        withTail("TIFF BE, thumbnail last", tiff(true, TiffLast::Thumbnail), kConfusingTail),
        withTail("TIFF BE, value last", tiff(true, TiffLast::Value), kConfusingTail),
        withTail("ORF (IIRO)", tiff(false, TiffLast::Strip, "IIRO"), kConfusingTail),
        withTail("ORF (IIRS)", tiff(false, TiffLast::Tile, "IIRS"), kConfusingTail),
        withTail("ORF (MMOR)", tiff(true, TiffLast::Strip, "MMOR"), kConfusingTail),
        withTail("RW2 (IIU)", tiff(false, TiffLast::Value, std::string_view("IIU\0", 4)),
                 kConfusingTail),
        withTail("HEIC", isoMedia(), kConfusingTail, true),
        withTail("JPEG 2000", jpeg2000(), kConfusingTail, true),
        withTail("icon", icon(), kConfusingTail),
        withTail("RAF", raf(), kConfusingTail),
    };
}

TEST(PictureEnd, IntactPicturesEndWhereTheFileEnds) {
    for (const auto& f : intactPictures()) {
        EXPECT_EQ(pictureEnd(spanOf(f.bytes)), f.end) << f.name;
    }
}

// Entropy-coded data long enough to be searched block by block, made of stuffed bytes,
// restart markers and plain bytes so that the pairs fall on every offset of a block and
// across block boundaries.
Bytes longScan(std::size_t units) {
    ByteBuilder b;
    b.bytes({0xFF, 0xD8});
    segment(b, 0xDA, filled(10, 0x00));
    for (std::size_t k = 0; k < units; ++k) {
        switch (k % 4) {
            case 0:
                b.bytes({0xFF, 0x00});
                break;
            case 2:
                b.bytes({0xFF, static_cast<std::uint8_t>(0xD0 + k % 8)});
                break;
            default:
                b.byte(static_cast<std::uint8_t>(0x11 * (k % 15)));
        }
    }
    return b.take();
}

TEST(PictureEnd, LongScansEndAtTheFirstMarkerWhereverItLies) {
    for (std::size_t units = 0; units < 120; ++units) {
        Bytes picture = longScan(units);
        ASSERT_FALSE(jpegEnd(spanOf(picture)).has_value()) << units << " units, no end marker";
        picture.push_back(0xFF);
        ASSERT_FALSE(jpegEnd(spanOf(picture)).has_value()) << units << " units, FF at the end";
        picture.push_back(0xD9);
        const Fixture f = withTail("long scan", picture, kConfusingTail);
        ASSERT_EQ(pictureEnd(spanOf(f.bytes)), f.end) << units << " units";
    }
}

TEST(PictureEnd, APictureCutShortKeepsEverythingCollected) {
    // Every prefix of every picture: the end when it is there, otherwise all the bytes.
    for (const auto& f : intactPictures()) {
        for (std::size_t length = 0; length <= f.bytes.size(); ++length) {
            const auto prefix = spanOf(f.bytes).first(length);
            const std::size_t want = length >= f.end ? f.end : length;
            const std::size_t got = pictureEnd(prefix);
            // Box files cannot tell a cut box header (under 8 bytes) from slack: both end
            // after the last whole box.
            const bool boxHeaderCut = f.boxes && got < want && want - got < 8;
            ASSERT_TRUE(got == want || boxHeaderCut) << f.name << ", " << length << " bytes";
        }
    }
}

TEST(PictureEnd, DamagedStructuresAreCutWhereTheyStopBeingValid) {
    auto changed = [](Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    const Bytes jpeg = baselineJpeg();
    const std::size_t afterExif = 4 + (std::size_t{jpeg[4]} << 8 | jpeg[5]);
    constexpr std::size_t kAll = SIZE_MAX;  // nothing tells where: every byte is kept
    struct Case {
        std::string what;
        Bytes bytes;
        std::size_t kept;
    };
    const Case cases[] = {
        {"JPEG segment length below 2", changed(jpeg, 4, {0x00, 0x01}), 2},
        {"JPEG segment length past the end", changed(jpeg, 4, {0xFF, 0xFF}), kAll},
        {"JPEG without a marker where one must be", changed(jpeg, afterExif, {0x12}), afterExif},
        {"JPEG with a second start marker", changed(jpeg, 2, {0xFF, 0xD8}), 2},
        {"JPEG with a reserved marker after its scan", changed(jpeg, jpeg.size() - 2, {0x12}),
         jpeg.size() - 3},
        {"PNG chunk length beyond 2^31", changed(png(), 8, {0x80, 0, 0, 0}), 8},
        {"PNG chunk type that is not letters", changed(png(), 12, {'I', '#', 'D', 'R'}), 8},
        {"GIF with an unknown block", changed(gif(), 19, {0x99}), 19},
        {"BMP with an unknown info header", changed(bmp(), 14, {41}), kAll},
        {"BMP smaller than its headers", changed(bmp(), 2, {20, 0, 0, 0}), kAll},
        {"TIFF IFD beyond the bytes", changed(tiff(false, TiffLast::Strip), 4, {0xFF, 0xFF}), kAll},
        {"TIFF strip counts that do not match the offsets",
         changed(tiff(false, TiffLast::Strip), 8 + 2 + 2 * 12 + 4, {3}), kAll},
        {"TIFF strip of length 0", changed(tiff(false, TiffLast::Strip), 86, {0, 0, 0, 0}), kAll},
        {"TIFF with an unknown magic", changed(tiff(false, TiffLast::Strip), 2, {43}), kAll},
        {"box of size 0 (to the end of the file)", changed(isoMedia(), 24, {0, 0, 0, 0}), kAll},
        {"icon image before its directory", changed(icon(), 18, {2}), kAll},
    };
    for (const auto& c : cases) {
        const PictureExtent extent = pictureExtent(spanOf(c.bytes));
        EXPECT_EQ(extent.length, std::min(c.kept, c.bytes.size())) << c.what;
        EXPECT_FALSE(extent.complete) << c.what;
    }
}

TEST(PictureEnd, LoopsInDirectoryChainsEnd) {
    // IFD1's link points back to IFD0, and the sub-IFD to itself.
    Bytes file = tiff(false, TiffLast::Strip);
    file[108 + 2 + 24] = 8;
    file[138 + 2 + 24] = 138;
    EXPECT_EQ(pictureEnd(spanOf(file)), file.size());
    const auto walked = tiffEnd(spanOf(file));
    ASSERT_TRUE(walked.has_value());
    EXPECT_EQ(*walked, file.size());
}

TEST(PictureEnd, UnknownFormatsKeepEverything) {
    const Bytes bytes = ByteBuilder().text("8BPS").fill(100, 0x01).take();
    EXPECT_EQ(pictureEnd(spanOf(bytes)), bytes.size());
    EXPECT_EQ(pictureEnd({}), 0u);
}

TEST(PictureEnd, RandomDamageNeverReadsOutsideOrReachesBeyond) {
    // Fuzz-style: flip bytes of every fixture at random; the result stays within the bytes
    // (the sanitizer build checks every read).
    std::mt19937 random(20240601);
    for (const auto& f : intactPictures()) {
        for (int round = 0; round < 2000; ++round) {
            Bytes bytes = f.bytes;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i) {
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
            }
            ASSERT_LE(pictureEnd(spanOf(bytes)), bytes.size()) << f.name;
        }
    }
}

}  // namespace
}  // namespace qvx
