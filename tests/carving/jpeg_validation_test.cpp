/*
 * Tests validateJpeg, which decodes a JPEG's scans to find how many of its leading bytes belong to
 * it (valid), whether its end marker was reached (ended), and whether its scans were decoded
 * (decoded). Pictures are read from the committed fixtures, then padded, cut short, joined to
 * fillers or damaged by hand. Segment-walk results from walkJpeg are set beside decoding, to show
 * where only decoding finds the break.
 */
#include "carving/jpeg_validation.h"

#include <gtest/gtest.h>

#include "carving/picture_end.h"
#include "jpeg_fixture_files.h"

namespace qvx {
namespace {

using test::Filler;
using test::jpegFixture;

constexpr std::size_t kSector = 512;

TEST(JpegValidation, WholePicturesDecodeToTheirEndMarker) {
    for (const char* name : {"baseline_420.jpg", "baseline_restart.jpg", "grayscale.jpg",
                             "other.jpg", "progressive.jpg", "progressive_restart.jpg"}) {
        SCOPED_TRACE(name);
        auto bytes = jpegFixture(name);
        ASSERT_GT(bytes.size(), 3 * kSector);
        const std::size_t size = bytes.size();
        // Since valid must equal the original size, decoding has to stop at the end marker rather
        // than read into the padding.
        bytes.resize(size + 3 * kSector, std::byte{0x5A});  // what lies behind it on the disk
        const JpegValidation v = validateJpeg(bytes);
        EXPECT_TRUE(v.decoded);
        EXPECT_TRUE(v.ended);
        EXPECT_EQ(v.valid, size);
    }
}

TEST(JpegValidation, PictureCutShortRunsOutWithoutAnEnd) {
    const auto whole = jpegFixture("baseline_restart.jpg");
    // The cuts fall inside a sector, on a sector boundary, and one byte before the end, which
    // drops the end marker's last byte; each time every byte collected counts as valid.
    for (const std::size_t cut : {std::size_t{700}, 4 * kSector, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const JpegValidation v = validateJpeg(ByteSpan(whole).first(cut));
        EXPECT_FALSE(v.ended);
        EXPECT_EQ(v.valid, cut);
    }
}

// A picture's first piece followed, from a sector boundary, by what is not its continuation:
// decoding stops within the sector that follows the break, where the segment walk runs on.
TEST(JpegValidation, DecodingStopsWithinTheSectorAfterABreak) {
    for (const char* name : {"baseline_420.jpg", "baseline_restart.jpg", "grayscale.jpg",
                             "progressive.jpg", "progressive_restart.jpg"}) {
        const auto whole = jpegFixture(name);
        for (const Filler filler : {Filler::Zeros, Filler::Random, Filler::OtherPicture}) {
            // Cuts start two sectors in and step three sectors while one more sector of the
            // picture remains; a 3000-byte picture, for example, is cut only at 1024.
            for (std::size_t cut = 2 * kSector; cut + kSector < whole.size(); cut += 3 * kSector) {
                SCOPED_TRACE(testing::Message()
                             << name << " filler " << static_cast<int>(filler) << " cut " << cut);
                const JpegValidation v = validateJpeg(test::cutAndFilled(whole, cut, filler));
                EXPECT_FALSE(v.ended);
                EXPECT_GE(v.valid, cut);
                EXPECT_LT(v.valid, cut + kSector);
            }
        }
    }
}

TEST(JpegValidation, RandomDataAfterABreakFoolsTheSegmentWalkButNotDecoding) {
    const auto whole = jpegFixture("baseline_420.jpg");
    const std::size_t cut = 6 * kSector;
    std::vector<std::byte> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    for (std::size_t i = 0; i < 4 * kSector; ++i) {
        bytes.push_back(static_cast<std::byte>((i * 37 + 11) % 255));  // never 0xFF
    }
    // With no 0xFF in the noise, the walk meets no marker until this end marker and accepts it,
    // while decoding fails within the first sector of noise.
    bytes.insert(bytes.end(), whole.end() - 2, whole.end());  // an end marker after it
    EXPECT_TRUE(walkJpeg(bytes).end.has_value());
    const JpegValidation v = validateJpeg(bytes);
    EXPECT_FALSE(v.ended);
    EXPECT_LT(v.valid, cut + kSector);
}

TEST(JpegValidation, RestartMarkerOutOfSequenceStopsDecodingThere) {
    auto bytes = jpegFixture("baseline_restart.jpg");
    std::size_t second = 0;
    int seen = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == std::byte{0xFF} && (std::to_integer<int>(bytes[i + 1]) & 0xF8) == 0xD0 &&
            ++seen == 2) {
            second = i;
            break;
        }
    }
    ASSERT_NE(second, 0u);
    // The second restart marker in sequence is 0xD1, so 0xD5 is out of order; valid must stop at
    // that marker's 0xFF byte.
    bytes[second + 1] = std::byte{0xD5};
    const JpegValidation v = validateJpeg(bytes);
    EXPECT_FALSE(v.ended);
    EXPECT_EQ(v.valid, second);
}

TEST(JpegValidation, DamagedHeadersAreRejectedWithoutDecoding) {
    const auto whole = jpegFixture("grayscale.jpg");
    const std::vector<std::byte> notJpeg(whole.begin() + 2, whole.end());
    // Dropping the first two bytes removes the start-of-image marker, so nothing is valid.
    EXPECT_EQ(validateJpeg(notJpeg).valid, 0u);
    EXPECT_EQ(validateJpeg({}).valid, 0u);
    // Huffman counts that claim more codes than a length allows.
    auto bytes = whole;
    // Byte i+5 of the first DHT segment is its count of one-bit codes, after the marker, two
    // length bytes and the class byte.
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i) {
        if (bytes[i] == std::byte{0xFF} && bytes[i + 1] == std::byte{0xC4}) {
            bytes[i + 5] = std::byte{0x07};  // three codes of one bit
            break;
        }
    }
    const JpegValidation v = validateJpeg(bytes);
    EXPECT_FALSE(v.ended);
    // The bad table is caught near the headers, well before the first kilobyte.
    EXPECT_LT(v.valid, 1024u);
}

}  // namespace
}  // namespace qvx
