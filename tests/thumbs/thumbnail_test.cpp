/*
 * Checks how MakeThumbnail turns raw picture bytes into a Thumbnail image plus an origin. A
 * picture of exactly kThumbnailSize is kept as decoded, any other size is fitted by
 * FittedThumbnailSize, a usable embedded EXIF preview is preferred, and the placeholder appears
 * when nothing decodes. Helpers build the inputs: seeded random bytes, concatenation, a
 * hand-written little-endian TIFF builder, and a JPEG with that TIFF spliced in as its EXIF
 * segment. Further tests cover choosePreview's pick among candidates, silence on stderr once
 * QuietDecoderWarnings is called, the placeholder drawing itself, and one PicDataReader loaded
 * several times in a row.
 */
#include "carving/thumbs/thumbnail.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "carving/thumbs/embedded_preview.h"
#include "carving/thumbs/placeholder_picture.h"
#include "picture_bytes.h"

namespace qvx {
namespace {

using test::Bytes;

// A fixed seed gives the same bytes, and so the same decoder behaviour, on every run; different
// seeds give different noise for different cases.
test::Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (std::byte& b : bytes) {
        // Keeps only the low 8 bits of each 32-bit draw.
        b = static_cast<std::byte>(random() & 0xFF);
    }
    return bytes;
}

// Concatenates the parts in order; used to put forged headers in front of filler and to splice an
// APP1 segment into a JPEG.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The placeholder drawing passed through the same fitting step, so comparisons are against the
// fitted image rather than the raw drawing.
QImage placeholderThumbnail() {
    return FitToThumbnail(PlaceholderPicture());
}

// Expects the test::quarters layout: red top left, blue top right, green bottom left, yellow
// bottom right. The ASSERT stops before any pixel is read from an image of the wrong size.
void expectQuarters(const QImage& thumbnail, QSize expectedSize, const std::string& label) {
    ASSERT_EQ(thumbnail.size(), expectedSize) << label;
    EXPECT_EQ(thumbnail.format(), QImage::Format_RGB32) << label;
    // Corners: the fitted picture reaches every edge of its own, with nothing cut off or padded.
    const int right = expectedSize.width() - 1;
    const int bottom = expectedSize.height() - 1;
    // Samples sit `in` pixels inside each corner, away from the scaled edge. For 100x79, right=99
    // and bottom=78, so in=min(2,24,19)=2.
    const int in = std::min({2, right / 4, bottom / 4});
    EXPECT_TRUE(test::near(thumbnail.pixel(in, in), Qt::red)) << label;
    EXPECT_TRUE(test::near(thumbnail.pixel(right - in, in), Qt::blue)) << label;
    EXPECT_TRUE(test::near(thumbnail.pixel(in, bottom - in), Qt::green)) << label;
    EXPECT_TRUE(test::near(thumbnail.pixel(right - in, bottom - in), Qt::yellow)) << label;
}

// Random noise makes any resampling or shift visible. The expectation is the decoded picture
// rather than `noise`, because jpg is lossy and the thumbnail must match the decoder's output
// exactly once it is converted to RGB32.
TEST(Thumbnail, APictureOfExactlyThumbnailSizeIsUsedPixelForPixel) {
    QImage noise(kThumbnailSize, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, qRgb(random() & 0xFF, random() & 0xFF, random() & 0xFF));
        }
    }
    for (const char* format : {"png", "jpg", "bmp"}) {
        const Bytes bytes = test::encode(noise, format);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(test::toByteArray(bytes)));
        const Thumbnail thumbnail = MakeThumbnail(bytes);
        EXPECT_EQ(thumbnail.origin, PictureOrigin::Whole) << format;
        EXPECT_EQ(thumbnail.image, decoded.convertToFormat(QImage::Format_RGB32)) << format;
    }
}

TEST(Thumbnail, EveryOtherSizeIsFittedIntoTheCellKeepingItsProportions) {
    struct Case {
        const char* format;
        QSize size;
        QSize fitted;
    };
    // The expected sizes fit a 100x80 cell: scale by the tighter direction and round down. 101x80
    // gives 80*100/101=79.2, so 100x79; 100x81 gives 100*80/81=98.8, so 98x80. Small pictures are
    // scaled up, 40x30 to 100x75, and a side that would fall below one pixel stays 1, as 5000x10
    // becomes 100x1.
    const Case cases[] = {
        {"png", {101, 80}, {100, 79}},   {"png", {100, 81}, {98, 80}},
        {"jpg", {101, 80}, {100, 79}},   {"jpg", {100, 81}, {98, 80}},
        {"png", {40, 30}, {100, 75}},    {"jpg", {4000, 3000}, {100, 75}},
        {"jpg", {600, 2000}, {24, 80}},  {"jpg", {3000, 4000}, {60, 80}},
        {"png", {2000, 100}, {100, 5}},  {"bmp", {300, 200}, {100, 66}},
        {"tiff", {300, 200}, {100, 66}}, {"webp", {300, 200}, {100, 66}},
        {"png", {5000, 10}, {100, 1}},   {"png", {10, 5000}, {1, 80}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.format) + " " + std::to_string(c.size.width()) +
                                  "x" + std::to_string(c.size.height());
        EXPECT_EQ(FittedThumbnailSize(c.size), c.fitted) << label;
        const Thumbnail thumbnail = MakeThumbnail(test::encode(test::quarters(c.size), c.format));
        EXPECT_EQ(thumbnail.origin, PictureOrigin::Whole) << label;
        // Under 8 pixels in either direction the corner samples would lie right beside the quarter
        // boundaries, so only the size is checked.
        if (c.fitted.width() >= 8 && c.fitted.height() >= 8) {
            expectQuarters(thumbnail.image, c.fitted, label);
        } else {
            EXPECT_EQ(thumbnail.image.size(), c.fitted) << label;
        }
    }
}

// Covers both paths: a picture already at thumbnail size, and a 400x320 one that scales exactly to
// it. The left half is white at zero alpha and must come out black, so the colour under
// transparent pixels never shows. The right half is red at alpha 128, which over black gives about
// (128,0,0), within 2 per channel.
TEST(Thumbnail, TransparentPartsAreComposedOverBlack) {
    for (const QSize size : {kThumbnailSize, QSize(400, 320)}) {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(qRgba(255, 255, 255, 0));
        for (int y = 0; y < size.height(); ++y) {
            for (int x = size.width() / 2; x < size.width(); ++x) {
                picture.setPixel(x, y, qRgba(255, 0, 0, 128));
            }
        }
        const Thumbnail thumbnail = MakeThumbnail(test::encode(picture, "png"));
        ASSERT_EQ(thumbnail.image.size(), kThumbnailSize);
        EXPECT_EQ(thumbnail.image.format(), QImage::Format_RGB32);
        // x=10 and x=90 fall well inside the left and right halves of a 100-wide thumbnail.
        EXPECT_TRUE(test::near(thumbnail.image.pixel(10, 40), Qt::black, 2)) << size.width();
        EXPECT_TRUE(test::near(thumbnail.image.pixel(90, 40), QColor(128, 0, 0), 2))
            << size.width();
    }
}

// The embedded preview is solid blue and the picture solid red, so the mean colour tells which
// source was used. The third case shows that a picture of exactly thumbnail size beats its
// preview. The fourth shows that random bytes in the preview slot fall back to the whole picture.
// In every case the size follows the picture, so 640x480 becomes 100x75.
TEST(Thumbnail, AnEmbeddedThumbnailIsPreferredToThePicture) {
    const QByteArray blueThumbnail =
        test::toByteArray(test::encode(test::solid({160, 120}, Qt::blue), "jpg"));
    const QByteArray notAPicture = test::toByteArray(randomBytes(3000, 1));
    struct Case {
        const char* label;
        QSize pictureSize;
        const char* format;
        QByteArray embedded;
        QColor expected;
        PictureOrigin origin;
    };
    const Case cases[] = {
        {"camera JPEG", {640, 480}, "jpg", blueThumbnail, Qt::blue, PictureOrigin::Embedded},
        {"TIFF with a JPEG preview, as camera RAWs carry",
         {400, 300},
         "tiff",
         blueThumbnail,
         Qt::blue,
         PictureOrigin::Embedded},
        {"picture of thumbnail size is shown itself", kThumbnailSize, "jpg", blueThumbnail, Qt::red,
         PictureOrigin::Whole},
        {"undecodable embedded thumbnail",
         {640, 480},
         "jpg",
         notAPicture,
         Qt::red,
         PictureOrigin::Whole},
    };
    for (const Case& c : cases) {
        const Bytes picture = test::withExifThumbnail(
            test::encode(test::solid(c.pictureSize, Qt::red), c.format), c.embedded);
        const Thumbnail thumbnail = MakeThumbnail(picture);
        EXPECT_EQ(thumbnail.origin, c.origin) << c.label;
        ASSERT_EQ(thumbnail.image.size(), FittedThumbnailSize(c.pictureSize)) << c.label;
        EXPECT_TRUE(test::near(test::meanColour(thumbnail.image).rgb(), c.expected)) << c.label;
    }
}

// Each input fails at a different stage: empty input, noise, a JPEG start marker followed by
// noise, PNG and JPEG files cut inside their headers, and a TIFF whose first directory claims
// 65535 entries while only 64 zero bytes follow. Every one must give exactly the fitted
// placeholder, with origin Placeholder.
TEST(Thumbnail, BytesThatDoNotDecodeGiveThePlaceholder) {
    const Bytes png = test::encode(test::quarters({300, 200}), "png");
    const Bytes jpeg = test::encode(test::quarters({300, 200}), "jpg");
    const Bytes tiffWithHugeDirectory = join({
        test::toBytes(QByteArray("II*\0\x08\0\0\0\xFF\xFF", 10)),
        Bytes(64),
    });
    struct Case {
        const char* label;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"random bytes", randomBytes(8192, 2)},
        {"a JPEG start and then random bytes",
         join({test::toBytes(QByteArray("\xFF\xD8\xFF\xE0", 4)), randomBytes(8192, 3)})},
        {"PNG cut inside its header", Bytes(png.begin(), png.begin() + 20)},
        {"JPEG cut inside its header", Bytes(jpeg.begin(), jpeg.begin() + 120)},
        {"TIFF whose first directory claims 65535 entries", tiffWithHugeDirectory},
    };
    const QImage placeholder = placeholderThumbnail();
    // Prevents the comparisons below from passing between two null images.
    ASSERT_FALSE(placeholder.isNull());
    for (const Case& c : cases) {
        const Thumbnail thumbnail = MakeThumbnail(c.bytes);
        EXPECT_EQ(thumbnail.origin, PictureOrigin::Placeholder) << c.label;
        EXPECT_EQ(thumbnail.image, placeholder) << c.label;
    }
}

// The picture is red above and blue below, and only the first third of the encoded file is kept.
// The decoder's partial result still counts as the whole picture, fitted from 800x600 to 100x75.
// Only a pixel near the top is checked.
TEST(Thumbnail, ACutPictureShowsWhatTheDecoderMakesOfIt) {
    QImage picture = test::solid({800, 600}, Qt::red);
    picture.fill(Qt::red);
    for (int y = 300; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            picture.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    const Bytes whole = test::encode(picture, "jpg");
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3));
    const Thumbnail thumbnail = MakeThumbnail(cut);
    EXPECT_EQ(thumbnail.origin, PictureOrigin::Whole);
    ASSERT_EQ(thumbnail.image.size(), QSize(100, 75));
    EXPECT_TRUE(test::near(thumbnail.image.pixel(50, 5), Qt::red));
}

// Little-endian EXIF (TIFF) structures written by hand, to feed exiv2 what a damaged card
// holds.
class Tiff {
  public:
    // Writes the low byte first, matching the "II" byte order that header() declares.
    Tiff& u16(std::uint16_t v) {
        data_.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
        return *this;
    }
    Tiff& u32(std::uint32_t v) {
        // Writes the low half first, so u32(8) produces the bytes 08 00 00 00.
        return u16(static_cast<std::uint16_t>(v & 0xFFFF)).u16(static_cast<std::uint16_t>(v >> 16));
    }
    // A 12-byte TIFF directory entry: tag, type, count, then the value-or-offset field.
    Tiff& entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        return u16(tag).u16(type).u32(count).u32(value);
    }
    // Offsets such as firstDirectory count from the start of this TIFF data, so header(8) places
    // the first directory right after the 8-byte header.
    Tiff& header(std::uint32_t firstDirectory) {
        data_.append("II*\0", 4);
        return u32(firstDirectory);
    }
    Tiff& zeros(int count) {
        data_.append(QByteArray(count, '\0'));
        return *this;
    }
    const QByteArray& data() const { return data_; }

  private:
    QByteArray data_;
};

// A red JPEG whose APP1 segment carries `tiff` as its EXIF block.
Bytes redJpegWithExif(const QByteArray& tiff) {
    const Bytes jpeg = test::encode(test::solid({320, 240}, Qt::red), "jpg");
    QByteArray app1("\xFF\xE1", 2);
    // The big-endian length counts its own 2 bytes, the 6-byte "Exif\0\0" marker and the TIFF, so
    // a 26-byte TIFF gives 34.
    const qsizetype length = 2 + 6 + tiff.size();
    app1.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF));
    app1.append("Exif\0\0", 6).append(tiff);
    // APP1 goes right after the 2-byte start-of-image marker, ahead of the encoder's own segments.
    return join({Bytes(jpeg.begin(), jpeg.begin() + 2), test::toBytes(app1),
                 Bytes(jpeg.begin() + 2, jpeg.end())});
}

TEST(Thumbnail, DamagedMetadataFallsBackToThePicture) {
    // The TIFF field type codes for LONG and ASCII.
    constexpr std::uint16_t kLong = 4;
    constexpr std::uint16_t kAscii = 2;
    struct Case {
        const char* label;
        QByteArray tiff;
    };
    // Each TIFF breaks one rule while the picture stays intact, so every case must still give the
    // red picture as Whole. The ASCII entry's offset 26 equals the end of the data: 8 header + 2
    // count + 12 entry + 4 next pointer. The loop is an empty directory at 8 whose next pointer is
    // 8 again. Tag 0x8769 points the EXIF directory back at 8. The last directory, at 14 (8+2+4),
    // gives thumbnail offset and length (tags 0x0201, 0x0202) far past the end.
    const Case cases[] = {
        {"first directory claims 65535 entries", Tiff().header(8).u16(0xFFFF).zeros(24).data()},
        {"text entry of a billion bytes",
         Tiff().header(8).u16(1).entry(0x010F, kAscii, 0x40000000, 26).u32(0).data()},
        {"directory chain that loops", Tiff().header(8).u16(0).u32(8).data()},
        {"EXIF directory pointing at its parent",
         Tiff().header(8).u16(1).entry(0x8769, kLong, 1, 8).u32(0).data()},
        {"thumbnail beyond the end of the data", Tiff()
                                                     .header(8)
                                                     .u16(0)
                                                     .u32(14)
                                                     .u16(2)
                                                     .entry(0x0201, kLong, 1, 0xFFFFFF00)
                                                     .entry(0x0202, kLong, 1, 0x7FFFFFFF)
                                                     .u32(0)
                                                     .data()},
        {"first directory beyond the segment", Tiff().header(0x1000).data()},
        {"header cut short", QByteArray("II*", 3)},
    };
    for (const Case& c : cases) {
        const Thumbnail thumbnail = MakeThumbnail(redJpegWithExif(c.tiff));
        EXPECT_EQ(thumbnail.origin, PictureOrigin::Whole) << c.label;
        EXPECT_TRUE(test::near(test::meanColour(thumbnail.image).rgb(), Qt::red)) << c.label;
    }
}

// Covering means both sides at least 100x80. So 160x120 beats 640x480 and 1600x1200, 100x80 itself
// counts, and 99x200 and 300x79 fail. When none covers, the largest (96x72) wins; when sizes are 0
// the third value decides. No candidates gives an empty result.
TEST(EmbeddedPreview, ChoosesTheSmallestPreviewThatCoversTheThumbnailElseTheLargest) {
    struct Case {
        const char* label;
        std::vector<PreviewCandidate> candidates;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"smallest covering", {{1600, 1200, 9}, {160, 120, 5}, {640, 480, 7}}, 1},
        {"exactly the size covers", {{640, 480, 9}, {100, 80, 3}}, 1},
        {"covering needs both directions", {{99, 200, 9}, {300, 79, 9}, {320, 240, 9}}, 2},
        {"none covers: the largest", {{64, 48, 9}, {96, 72, 9}, {80, 60, 9}}, 1},
        {"sizes unknown: the most bytes", {{0, 0, 500}, {0, 0, 9000}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choosePreview(c.candidates, kThumbnailSize), c.chosen) << c.label;
    }
}

// What the process writes to stderr while `run` runs.
template <typename Run>
std::string stderrOf(Run run) {
    // Flushing first keeps output buffered before the call out of the capture.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // Redirects the file descriptor itself, so writes that bypass the stdio stream are caught too;
    // `saved` keeps the original to restore.
    const int saved = dup(fileno(stderr));
    dup2(fileno(capture), fileno(stderr));
    run();
    // Without this flush, text still buffered in stderr would be written after dup2 restores the
    // real stderr and would be missed.
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::string written;
    // The writes left the file position at the end, so reading starts from the beginning.
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
        written.push_back(static_cast<char>(c));
    }
    std::fclose(capture);
    return written;
}

// QuietDecoderWarnings is called before the capture starts. Decoding a half JPEG and the TIFF with
// the 65535-entry directory must then write nothing to stderr.
TEST(Thumbnail, DecoderMessagesAboutDamagedPicturesCanBeSilenced) {
    const Bytes jpeg = test::encode(test::quarters({300, 200}), "jpg");
    const Bytes damaged[] = {
        Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)),
        join({test::toBytes(QByteArray("II*\0\x08\0\0\0\xFF\xFF", 10)), Bytes(64)}),
    };
    QuietDecoderWarnings();
    const std::string written = stderrOf([&] {
        for (const Bytes& bytes : damaged) {
            MakeThumbnail(bytes);
        }
    });
    EXPECT_EQ(written, "");
}

// Spot checks: a grey corner pixel for the frame, more blue than red at (10,10) for sky, and more
// green than red or blue at (100,140) for meadow.
TEST(PlaceholderPicture, IsALandscapeInAGreyFrame) {
    const QImage drawing = PlaceholderPicture();
    ASSERT_EQ(drawing.size(), QSize(kPlaceholderWidth, kPlaceholderHeight));
    const QRgb frame = drawing.pixel(0, 0);
    EXPECT_TRUE(qRed(frame) == qGreen(frame) && qGreen(frame) == qBlue(frame));
    const QRgb sky = drawing.pixel(10, 10);
    EXPECT_GT(qBlue(sky), qRed(sky));
    const QRgb meadow = drawing.pixel(100, 140);
    EXPECT_GT(qGreen(meadow), qRed(meadow));
    EXPECT_GT(qGreen(meadow), qBlue(meadow));
}

// One reader loads three pictures, and each load replaces the last result. A failed decode reports
// decoded() false and yields the unfitted placeholder drawing. With no wanted size, a 640x480 JPEG
// comes back at full size.
TEST(PicDataReader, IsReusedPictureAfterPicture) {
    PicDataReader reader;
    reader.LoadFromStream(test::encode(test::solid({30, 20}, Qt::blue), "png"));
    EXPECT_TRUE(reader.decoded());
    EXPECT_EQ(reader.GetImage().size(), QSize(30, 20));
    reader.LoadFromStream(randomBytes(2000, 4));
    EXPECT_FALSE(reader.decoded());
    EXPECT_EQ(reader.GetImage(), PlaceholderPicture());
    reader.LoadFromStream(test::encode(test::solid({640, 480}, Qt::red), "jpg"));
    EXPECT_EQ(reader.origin(), PictureOrigin::Whole);
    EXPECT_EQ(reader.GetImage().size(), QSize(640, 480)) << "no wanted size: full size";
}

}  // namespace
}  // namespace qvx
