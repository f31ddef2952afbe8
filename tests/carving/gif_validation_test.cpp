#include "carving/gif_validation.h"

#include <gtest/gtest.h>

#include "carving/picture_end.h"
#include "jpeg_fixture_files.h"

namespace qvx {
namespace {

using test::Filler;

constexpr std::size_t kSector = 512;

// Two frames of 96 x 72 pixels, LZW codes growing to 12 bits with clears between.
std::vector<std::byte> gifFixture() {
    return test::jpegFixture("frames.gif");
}

TEST(GifValidation, WholePictureDecodesToItsTrailer) {
    auto bytes = gifFixture();
    ASSERT_GT(bytes.size(), 20 * kSector);
    const std::size_t size = bytes.size();
    bytes.resize(size + 3 * kSector, std::byte{0x5A});
    const GifValidation v = validateGif(bytes);
    EXPECT_TRUE(v.decoded);
    EXPECT_TRUE(v.ended);
    EXPECT_EQ(v.valid, size);
}

// A first piece followed, from a sector boundary, by what is not its continuation: decoding
// stops soon after the break, where the block walk may run on.
TEST(GifValidation, DecodingStopsSoonAfterABreak) {
    const auto whole = gifFixture();
    for (const Filler filler : {Filler::Zeros, Filler::Random, Filler::OtherPicture}) {
        for (std::size_t cut = 2 * kSector; cut + kSector < whole.size(); cut += kSector) {
            SCOPED_TRACE(testing::Message()
                         << "filler " << static_cast<int>(filler) << " cut " << cut);
            const GifValidation v = validateGif(test::cutAndFilled(whole, cut, filler));
            EXPECT_FALSE(v.ended);
            EXPECT_GE(v.valid + 2, cut);  // the code that spans the break may fail
            EXPECT_LT(v.valid, cut + 2 * kSector);
        }
    }
}

TEST(GifValidation, CutShortItRunsOutWithoutAnEnd) {
    const auto whole = gifFixture();
    for (const std::size_t cut : {std::size_t{900}, 10 * kSector, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const GifValidation v = validateGif(ByteSpan(whole).first(cut));
        EXPECT_FALSE(v.ended);
        EXPECT_EQ(v.valid, cut);
    }
}

// What the codes must give: a frame whose data ends before all its pixels, or an extension
// GIF does not define, stops the picture there.
TEST(GifValidation, DamagedStructureStopsWhereItIs) {
    const auto whole = gifFixture();
    auto bytes = whole;
    // The second frame's image data: its first sub-block, cut to nothing.
    const std::size_t header = 13 + 3 * 256;
    std::size_t secondFrame = 0;
    for (std::size_t at = whole.size() - 2; at > header; --at) {
        if (whole[at] == std::byte{0x21} && whole[at + 1] == std::byte{0xF9}) {
            secondFrame = at;
            break;
        }
    }
    ASSERT_GT(secondFrame, header);
    const std::size_t data = secondFrame + 8 + 10;  // graphic control, image descriptor
    bytes[data + 1] = std::byte{0};                 // the chain ends before any pixel
    GifValidation v = validateGif(bytes);
    EXPECT_FALSE(v.ended);
    EXPECT_EQ(v.valid, data + 1);

    bytes = whole;
    bytes[secondFrame + 1] = std::byte{0x77};  // no such extension
    v = validateGif(bytes);
    EXPECT_FALSE(v.ended);
    EXPECT_EQ(v.valid, secondFrame);
    EXPECT_TRUE(walkGif(bytes).end.has_value());  // the block walk takes it

    EXPECT_EQ(validateGif(ByteSpan(whole).subspan(1)).valid, 0u);
}

}  // namespace
}  // namespace qvx
