#include "carving/tiff_validation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jpeg_fixture_files.h"
#include "tiff_fixtures.h"

namespace qvx {
namespace {

using test::Filler;
using test::TiffCoding;
using test::TiffLayout;

constexpr std::size_t kSector = 512;

struct CodingCase {
    const char* what;
    TiffLayout layout;
};

const std::vector<CodingCase>& codedCases() {
    static const std::vector<CodingCase> cases{
        {"LZW", {TiffCoding::Lzw}},
        {"PackBits", {TiffCoding::PackBits}},
        {"Deflate", {TiffCoding::Deflate}},
        {"JPEG strips", {TiffCoding::Jpeg}},
        {"LZW, big-endian, one strip", {TiffCoding::Lzw, 128, 96, 96, true}},
        {"Deflate, one strip", {TiffCoding::Deflate, 128, 96, 1000}},
    };
    return cases;
}

// Files as a TIFF writer (libtiff 4.5: its directory after the strips) makes them.
TEST(TiffValidation, PicturesOfARealWriterDecodeToTheirEnd) {
    for (const char* name :
         {"libtiff_lzw.tif", "libtiff_jpeg.tif", "libtiff_deflate.tif", "libtiff_packbits.tif"}) {
        SCOPED_TRACE(name);
        const auto bytes = test::jpegFixture(name);
        ASSERT_GT(bytes.size(), 1000u);
        const TiffValidation v = validateTiff(bytes);
        EXPECT_TRUE(v.decoded);
        EXPECT_TRUE(v.ended);
        EXPECT_EQ(v.valid, bytes.size());
    }
}

TEST(TiffValidation, WholePicturesDecodeToTheirEndAndSaySoWhenNothingIsChecked) {
    for (const CodingCase& c : codedCases()) {
        SCOPED_TRACE(c.what);
        auto bytes = test::tiffPicture(c.layout);
        const std::size_t size = bytes.size();
        bytes.resize(size + 3 * kSector, std::byte{0x5A});
        const TiffValidation v = validateTiff(bytes);
        EXPECT_TRUE(v.decoded);
        EXPECT_TRUE(v.ended);
        EXPECT_EQ(v.valid, size);
        EXPECT_EQ(v.uncheckedIn(0, size), 8u);  // the three BitsPerSample and their padding
        EXPECT_EQ(v.checksummed, c.layout.coding == TiffCoding::Deflate);
    }
    // Uncompressed strips hold any bytes: whole, but nothing decoded and all of them unchecked.
    const auto plain = test::tiffPicture({TiffCoding::None});
    const TiffValidation v = validateTiff(plain);
    EXPECT_FALSE(v.decoded);
    EXPECT_TRUE(v.ended);
    EXPECT_EQ(v.valid, plain.size());
    EXPECT_GT(v.uncheckedIn(0, plain.size()), plain.size() - 200);
}

// A first piece followed, from a sector boundary, by what is not its continuation: decoding
// stops soon after the break, or (Deflate) where it stops names the start of its strip as
// where the fault may lie.
TEST(TiffValidation, DecodingStopsSoonAfterABreak) {
    for (const CodingCase& c : codedCases()) {
        const auto whole = test::tiffPicture(c.layout);
        for (const Filler filler : {Filler::Zeros, Filler::Random, Filler::OtherPicture}) {
            for (std::size_t cut = 2 * kSector; cut + kSector < whole.size(); cut += 3 * kSector) {
                SCOPED_TRACE(testing::Message() << c.what << ", filler " << static_cast<int>(filler)
                                                << ", cut " << cut);
                const TiffValidation v = validateTiff(test::cutAndFilled(whole, cut, filler));
                EXPECT_TRUE(v.decoded);
                EXPECT_FALSE(v.ended);
                EXPECT_GE(v.valid + 8, cut);
                EXPECT_LE(v.suspectFrom, v.valid);
                if (c.layout.coding != TiffCoding::Deflate) {
                    EXPECT_LT(v.valid, cut + 3 * kSector);
                } else if (v.valid < cut + 4096) {
                    // (Another file's bytes may inflate for kilobytes before they fail.)
                    EXPECT_LE(v.suspectFrom, cut);
                }
                EXPECT_LE(v.settled, cut);
            }
        }
    }
}

TEST(TiffValidation, CutShortItRunsOutWithoutAnEnd) {
    for (const CodingCase& c : codedCases()) {
        const auto whole = test::tiffPicture(c.layout);
        for (const std::size_t cut : {std::size_t{300}, 10 * kSector, whole.size() - 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", cut " << cut);
            const TiffValidation v = validateTiff(ByteSpan(whole).first(cut));
            EXPECT_FALSE(v.ended);
            EXPECT_EQ(v.valid, cut);
        }
    }
}

// Validating again from where an earlier validation of the same first bytes settled gives the
// same verdict, for a continuation that is the picture's and for one that is not.
TEST(TiffValidation, ResumedValidationAgreesWithAFullOne) {
    for (const CodingCase& c : codedCases()) {
        SCOPED_TRACE(c.what);
        const auto whole = test::tiffPicture(c.layout);
        const std::size_t cut = whole.size() / 2 / kSector * kSector;
        const TiffValidation first = validateTiff(ByteSpan(whole).first(cut));
        for (const auto& bytes : {whole, test::cutAndFilled(whole, cut, Filler::Random)}) {
            const TiffValidation full = validateTiff(bytes);
            const TiffValidation resumed = validateTiff(bytes, first.settled);
            EXPECT_EQ(resumed.valid, full.valid);
            EXPECT_EQ(resumed.ended, full.ended);
            EXPECT_EQ(resumed.checked, full.checked);
        }
        // Settled over the whole picture, then given only its first part: the strips that part
        // cuts are decoded again, and so are they after other bytes follow that part.
        const std::size_t early = cut / 2 / kSector * kSector;
        const TiffValidation part =
            validateTiff(ByteSpan(whole).first(early), validateTiff(whole).settled);
        EXPECT_EQ(part.checked, validateTiff(ByteSpan(whole).first(early)).checked);
        const auto other = test::cutAndFilled(whole, early, Filler::Random);
        const TiffValidation resumed = validateTiff(other, part.settled);
        EXPECT_EQ(resumed.valid, validateTiff(other).valid);
        EXPECT_FALSE(resumed.ended);
    }
}

// Each coding's own faults, made in a whole picture: the picture stops at the strip that holds
// one. (The strips of these pictures start after the 8-byte header, the directory and tables.)
TEST(TiffValidation, AStripThatDoesNotDecodeStopsThePicture) {
    struct Fault {
        const char* what;
        TiffLayout layout;
        std::size_t at;  // from the first strip's start
        std::uint8_t value;
    };
    const std::vector<Fault> faults{
        {"LZW end code before the rows", {TiffCoding::Lzw}, 1, 0xFF},
        {"PackBits literal run across a row", {TiffCoding::PackBits}, 0, 0x7F},
        {"Deflate stream header", {TiffCoding::Deflate}, 0, 0x00},
        {"JPEG strip without its start", {TiffCoding::Jpeg}, 1, 0x00},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        auto bytes = test::tiffPicture(f.layout);
        const std::size_t firstStrip = 8 + 2 + 10 * 12 + 4 + 8 + 2 * 4 * 6;
        const std::size_t strips = f.layout.coding == TiffCoding::Jpeg ? 2 : 6;
        const std::size_t dataAt = firstStrip - 2 * 4 * (6 - strips);
        // (A PackBits strip whose first run is made 128 literals long reads its next counts
        // from the pixels: one of them soon runs across a row of 384 bytes.)
        bytes[dataAt + f.at] = static_cast<std::byte>(f.value);
        const TiffValidation v = validateTiff(bytes);
        EXPECT_TRUE(v.decoded);
        EXPECT_FALSE(v.ended);
        EXPECT_GE(v.valid, dataAt);
        EXPECT_LT(v.valid, dataAt + 600);
    }
}

// Where the strips are not known, nothing is decoded: a directory past the bytes, a coding
// that is not checked, a header that is no TIFF's.
TEST(TiffValidation, WithoutStripsToDecodeItTellsNothing) {
    auto directoryLast = test::jpegFixture("libtiff_lzw.tif");
    const TiffValidation firstPiece = validateTiff(ByteSpan(directoryLast).first(4 * kSector));
    EXPECT_FALSE(firstPiece.decoded);
    EXPECT_EQ(firstPiece.valid, 4 * kSector);

    auto oldJpeg = test::tiffPicture({TiffCoding::Lzw});
    oldJpeg[8 + 2 + 3 * 12 + 8] = std::byte{6};  // Compression: the old-style JPEG
    EXPECT_FALSE(validateTiff(oldJpeg).decoded);

    auto noTiff = test::tiffPicture({TiffCoding::Lzw});
    noTiff[2] = std::byte{43};
    const TiffValidation v = validateTiff(noTiff);
    EXPECT_FALSE(v.decoded);
    EXPECT_EQ(v.valid, 0u);
}

}  // namespace
}  // namespace qvx
