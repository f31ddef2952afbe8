/*
 * Tests the LZNT1 decompressor by building chunks by hand, each a two-byte little-endian header
 * followed by data, and passing them to decompressLznt1 with an output limit. The checks cover
 * literals and back-references, stored chunks, and padding a short chunk with zeros to 4096 bytes
 * before the next one. They also check that bytes decoded before damage are kept, and that cut or
 * randomly altered input never yields more than the limit.
 */
#include "filesystems/ntfs/lznt1.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "ntfs_bytes.h"

namespace qvx::ntfs {
namespace {

using namespace qvx::test::ntfs;

// Widens each byte to a char so results compare against string literals, one char per byte.
std::string textOf(const std::vector<std::byte>& bytes) {
    std::string out;
    for (std::byte b : bytes) {
        out += static_cast<char>(b);
    }
    return out;
}

Bytes chunk(bool compressed, const Bytes& data) {
    // The two constants differ only in bit 15, the compressed mark, and the low bits hold the data
    // length minus one. For kRepeat's six data bytes the header is 0xB005, stored as 0x05 then
    // 0xB0.
    const std::uint16_t header =
        static_cast<std::uint16_t>((compressed ? 0xB000 : 0x3000) | (data.size() - 1));
    Bytes out(2 + data.size());
    out[0] = static_cast<std::uint8_t>(header);
    out[1] = static_cast<std::uint8_t>(header >> 8);
    std::copy(data.begin(), data.end(), out.begin() + 2);
    return out;
}

// Concatenates the parts in order; callers append {0, 0} as a zero header after the last chunk.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// "abc" and a back-reference 3 bytes back, 30 long: with 3 bytes written the token has 12
// length bits.
const Bytes kRepeat = chunk(true, {0x08, 'a', 'b', 'c', 30 - 3, (3 - 1) << 4});

// 20 literals, then a reference 20 back, 10 long: past 16 bytes the length takes 11 bits.
Bytes laterReference() {
    // Two flag bytes of eight literals, then four literals and the token (bit 4).
    Bytes data{0x00, 'A', 'B', 'C', 'D', 'E', 'F',  'G', 'H', 0x00, 'I', 'J',
               'K',  'L', 'M', 'N', 'O', 'P', 0x10, 'Q', 'R', 'S',  'T'};
    // Offset minus one goes in the top five bits and length minus three in the low eleven: (19 <<
    // 11) | 7 = 0x9807, pushed low byte first.
    const std::uint16_t token = static_cast<std::uint16_t>(((20 - 1) << 11) | (10 - 3));
    data.push_back(static_cast<std::uint8_t>(token));
    data.push_back(static_cast<std::uint8_t>(token >> 8));
    return chunk(true, data);
}

TEST(NtfsLznt1, ChunksAreDecompressed) {
    // The reference copies from 3 back while it is still writing, so it overlaps its own output: 3
    // literals plus 30 copied bytes make 33 characters.
    EXPECT_EQ(textOf(decompressLznt1(spanOf(kRepeat), 100).bytes),
              "abcabcabcabcabcabcabcabcabcabcabc");
    EXPECT_EQ(textOf(decompressLznt1(spanOf(laterReference()), 100).bytes),
              "ABCDEFGHIJKLMNOPQRSTABCDEFGHIJ");
    const Bytes plain = chunk(false, Bytes{'p', 'l', 'a', 'i', 'n'});
    EXPECT_EQ(textOf(decompressLznt1(spanOf(plain), 100).bytes), "plain");
}

TEST(NtfsLznt1, AShortChunkIsFilledUpToItsFourKilobytes) {
    // kRepeat yields 33 bytes, so bytes 33 to 4095 are zeros and the stored 'x' lands at 4096,
    // giving 4097 in all.
    const Bytes two = joined({kRepeat, chunk(false, Bytes{'x'}), Bytes{0, 0}});
    const auto result = decompressLznt1(spanOf(two), 10000);
    EXPECT_FALSE(result.damaged);
    ASSERT_EQ(result.bytes.size(), 4097u);
    EXPECT_EQ(result.bytes[33], std::byte{0});
    EXPECT_EQ(result.bytes[4096], std::byte{'x'});
    // The output stops where the caller's unit ends.
    EXPECT_EQ(decompressLznt1(spanOf(two), 10).bytes.size(), 10u);
}

TEST(NtfsLznt1, DamagedChunksKeepWhatCameBefore) {
    struct Case {
        std::string what;
        Bytes bytes;
        std::size_t kept;
    };
    // Each kept count is the literals decoded before the fault. In the last case the header claims
    // 17 data bytes (0x10 + 1), but only a flag byte and 'a', 'b' follow.
    const Case cases[] = {
        {"reference before the chunk's start", chunk(true, {0x01, 0x00, 0x10}), 0},
        {"reference further back than written", chunk(true, {0x02, 'a', 0x00, 0x20}), 1},
        {"token cut in half", chunk(true, {0x02, 'a', 0x00}), 1},
        {"chunk longer than the data", Bytes{0x10, 0xB0, 0x00, 'a', 'b'}, 2},
    };
    for (const auto& c : cases) {
        const auto result = decompressLznt1(spanOf(c.bytes), 4096);
        EXPECT_TRUE(result.damaged) << c.what;
        EXPECT_EQ(result.bytes.size(), c.kept) << c.what;
    }
}

TEST(NtfsLznt1, CutsAndRandomDamageStayWithinTheLimit) {
    const Bytes stream = joined({kRepeat, laterReference(), kRepeat, Bytes{0, 0}});
    // Every prefix of the stream, from empty to whole, must stay within the 12288-byte limit.
    for (std::size_t length = 0; length <= stream.size(); ++length) {
        const auto result = decompressLznt1(spanOf(stream).first(length), 3 * 4096);
        ASSERT_LE(result.bytes.size(), 3u * 4096) << length;
    }
    // The fixed seed makes the rounds the same on every run. Each round changes three random bytes
    // and picks a limit below 20000, which may be 0.
    std::mt19937 random(17);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = stream;
        for (int i = 0; i < 3; ++i) {
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        }
        const std::size_t limit = random() % 20000;
        ASSERT_LE(decompressLznt1(spanOf(bytes), limit).bytes.size(), limit);
    }
}

}  // namespace
}  // namespace qvx::ntfs
