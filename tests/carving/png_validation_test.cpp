#include "carving/png_validation.h"

#include <gtest/gtest.h>

#include "jpeg_fixture_files.h"

namespace qvx {
namespace {

using test::Filler;
using test::jpegFixture;

constexpr std::size_t kSector = 512;

TEST(PngValidation, WholePicturesEndWithTheirLastChunk) {
    for (const char* name : {"plain.png", "interlaced.png"}) {
        SCOPED_TRACE(name);
        auto bytes = jpegFixture(name);
        const std::size_t size = bytes.size();
        bytes.resize(size + 2 * kSector, std::byte{0x5A});
        const PngValidation v = validatePng(bytes);
        EXPECT_TRUE(v.decoded);
        EXPECT_TRUE(v.ended);
        EXPECT_EQ(v.valid, size);
        const PngValidation cut = validatePng(ByteSpan(bytes).first(size - 100));
        EXPECT_FALSE(cut.ended);
        EXPECT_EQ(cut.valid, size - 100);
    }
}

// A first piece followed, from a sector boundary, by what is not its continuation: the image
// data stops inflating, or a row's filter byte is wrong, soon after the break; the chunk walk
// would have had to wait for the chunk's CRC.
TEST(PngValidation, ImageDataStopsSoonAfterABreak) {
    for (const char* name : {"plain.png", "interlaced.png"}) {
        const auto whole = jpegFixture(name);
        for (const Filler filler : {Filler::Zeros, Filler::Random, Filler::OtherPicture}) {
            for (std::size_t cut = kSector; cut + kSector < whole.size(); cut += 3 * kSector) {
                SCOPED_TRACE(testing::Message()
                             << name << " filler " << static_cast<int>(filler) << " cut " << cut);
                const PngValidation v = validatePng(test::cutAndFilled(whole, cut, filler));
                EXPECT_FALSE(v.ended);
                EXPECT_GE(v.valid + 8, cut);
                EXPECT_LT(v.valid, cut + 2 * kSector);
            }
        }
    }
}

TEST(PngValidation, DamagedHeadersAreRejected) {
    auto bytes = jpegFixture("plain.png");
    EXPECT_EQ(validatePng(ByteSpan(bytes).subspan(1)).valid, 0u);
    bytes[8 + 8 + 9] = std::byte{7};  // a colour type PNG does not have (the CRC notwithstanding)
    const PngValidation v = validatePng(bytes);
    EXPECT_FALSE(v.decoded);
    EXPECT_EQ(v.valid, 8u);
}

}  // namespace
}  // namespace qvx
