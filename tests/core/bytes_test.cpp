/*
 * Checks the byte-reading helpers over one fixed eight-byte array: little- and big-endian integers
 * read at an offset, reads that run past the end and are expected to give zero, fits() with
 * offsets and lengths at the size_t maximum, and hasText and slice on a short text.
 */
#include "core/bytes.h"

#include <array>
#include <limits>

#include <gtest/gtest.h>

namespace qvx {
namespace {

constexpr std::array<std::byte, 8> kBytes{std::byte{0x01}, std::byte{0x02}, std::byte{0x03},
                                          std::byte{0x04}, std::byte{0x05}, std::byte{0x06},
                                          std::byte{0x07}, std::byte{0x08}};

TEST(Bytes, ReadsLittleAndBigEndian) {
    const ByteSpan b{kBytes};
    EXPECT_EQ(le16(b, 0), 0x0201);
    // Offset 1 starts at the byte 0x02, so in little-endian order that byte becomes the least
    // significant one.
    EXPECT_EQ(le32(b, 1), 0x05040302u);
    EXPECT_EQ(le64(b, 0), 0x0807060504030201ull);
    EXPECT_EQ(be16(b, 0), 0x0102);
    EXPECT_EQ(be32(b, 4), 0x05060708u);
}

TEST(Bytes, ReadsThatDoNotFitGiveZeroAndNeverOverflow) {
    const ByteSpan b{kBytes};
    EXPECT_EQ(le16(b, 7), 0);
    EXPECT_EQ(le32(b, 5), 0u);
    EXPECT_EQ(le64(b, 1), 0u);
    EXPECT_EQ(u8(b, 8), 0);
    // Offset plus length would wrap around at this value, so fits must answer false instead of
    // seeing a small, fitting sum.
    const auto huge = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(le32(b, huge), 0u);
    EXPECT_FALSE(fits(b, huge, 2));
    EXPECT_FALSE(fits(b, 2, huge));
    EXPECT_TRUE(fits(b, 8, 0));
}

TEST(Bytes, TextAndSlices) {
    constexpr std::array<std::byte, 5> text{std::byte{'N'}, std::byte{'T'}, std::byte{'F'},
                                            std::byte{'S'}, std::byte{' '}};
    EXPECT_TRUE(hasText(text, 0, "NTFS"));
    EXPECT_FALSE(hasText(text, 2, "FS  "));
    // Ten bytes asked from offset 3 of a five-byte span yield only the two that remain; an offset
    // past the end yields an empty span.
    EXPECT_EQ(slice(text, 3, 10).size(), 2u);
    EXPECT_TRUE(slice(text, 9, 1).empty());
}

}  // namespace
}  // namespace qvx
