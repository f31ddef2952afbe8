// The entropy-coded data of a JPEG as the decoding walk (jpeg_validation.cpp) reads it: its
// bits (with the Huffman tables of jpeg_huffman_table.h), and for progressive pictures which
// coefficients earlier scans made nonzero (refinement scans code those differently).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "carving/jpeg_huffman_table.h"
#include "carving/jpeg_markers.h"
#include "core/bytes.h"

namespace qvx::jpeg {

// A block of this many bytes, counted from the picture's start, that repeats one value is not
// picture data: decoding stops before it.
constexpr std::size_t kBlockSize = 512;

// The bits set in `bits`. std::popcount is a library call on processors the build cannot count
// on having the instruction on; this is a few operations inline.
constexpr int countOnes(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// Where the (n+1)-th set bit of `bits` lies, counted from the lowest; 64 when fewer are set.
// Without a loop: it is found once for every code of a refinement scan, and how many bits it
// passes varies too much for a loop's end to be foreseen.
inline int nthSetBit(std::uint64_t bits, int n) {
    constexpr std::uint64_t kBytes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = kBytes << 7;
    // The bits set in each byte, then in it and the bytes below it.
    std::uint64_t counts = bits - ((bits >> 1) & 0x5555555555555555ULL);
    counts = (counts & 0x3333333333333333ULL) + ((counts >> 2) & 0x3333333333333333ULL);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    const std::uint64_t upTo = counts * kBytes;
    // The bytes whose count up to them passes n; the lowest holds the bit.
    const std::uint64_t past =
        ((upTo | kHigh) - kBytes * static_cast<std::uint64_t>(n + 1)) & kHigh;
    if (past == 0) {
        return 64;
    }
    const int byte = std::countr_zero(past) / 8;
    const int below = byte == 0 ? 0 : static_cast<int>((upTo >> (8 * byte - 8)) & 0xFF);
    static constexpr auto kInByte = [] {
        std::array<std::array<std::uint8_t, 8>, 256> table{};
        for (int value = 0; value < 256; ++value) {
            int seen = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if ((value >> bit) & 1) {
                    table[value][seen++] = static_cast<std::uint8_t>(bit);
                }
            }
        }
        return table;
    }();
    return 8 * byte + kInByte[(bits >> (8 * byte)) & 0xFF][n - below];
}

// Where a walk stopped: the failing byte, or the bytes running out while the picture went on.
struct Stop {
    std::size_t at = 0;
    bool ranOut = false;
};

// Bits of entropy-coded data, with stuffed zeros removed, read a few bytes ahead. A marker,
// the end of the bytes, or a 512-block of one repeated value stops it; bits past that stop
// read as zeros when peeked at, and fail when taken.
class BitReader {
  public:
    BitReader() = default;
    BitReader(ByteSpan bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

    // Reads on in `bytes`, which begin with the bytes read so far: a decoding taken up again
    // over more of the picture.
    void rebind(ByteSpan bytes) { bytes_ = bytes; }

    // The next `n` (at most 16) bits, not taken.
    std::uint32_t peek(int n) {
        fillTo(n);
        const std::uint32_t mask = (1u << n) - 1;
        return static_cast<std::uint32_t>(count_ >= n ? buffer_ >> (count_ - n)
                                                      : buffer_ << (n - count_)) &
               mask;
    }
    // How many bits there are to take before the stop (after a peek: at least the peeked ones
    // when the data goes on).
    int available() const { return count_; }
    void skip(int n) { count_ -= n; }

    // The buffer as a loop over many codes keeps it, in registers: its bits change only when
    // it reads ahead, the count of bits left as they are taken. Given back with keep().
    struct Window {
        std::uint64_t bits = 0;  // the next bit the highest
        int count = 0;
        // The next `n` bits, not taken; only while `count` is at least `n`.
        std::uint32_t ahead(int n) const { return static_cast<std::uint32_t>(bits >> (64 - n)); }
        void take(int n) {
            bits <<= n;
            count -= n;
        }
    };
    Window window() const { return {count_ == 0 ? 0 : buffer_ << (kBufferBits - count_), count_}; }
    void keep(const Window& window) { count_ = window.count; }

    // What peek(kMaxCodeLength) reads ahead, before each Huffman code: reading ahead at the
    // same points as that call leaves the same bits in the buffer, and so the same failing
    // byte and end of scan. True when the buffer holds that many bits (the data goes on).
    bool readAheadForCode() {
        fillTo(kMaxCodeLength);
        return count_ >= kMaxCodeLength;
    }

    // Takes `n` bits whose values do not matter, as taking them one at a time would: false when
    // the data stops first.
    bool takeBits(int n) {
        while (n > count_) {
            n -= count_;
            count_ = 0;
            refill();
            if (count_ == 0) {
                return false;
            }
        }
        count_ -= n;
        return true;
    }

    // The next `n` (at most 16) bits, taken.
    std::optional<std::int32_t> bits(int n) {
        if (n == 0) {
            return 0;
        }
        fillTo(n);
        if (count_ < n) {
            return std::nullopt;
        }
        count_ -= n;
        return static_cast<std::int32_t>((buffer_ >> count_) & ((1u << n) - 1));
    }

    // Drops the bits left in the current byte; encoders pad with ones. False when they are
    // not ones, or when whole bytes of data were left before where a marker must be.
    bool alignToByte() {
        const int padding = count_ % 8;
        const std::uint64_t ones = (std::uint64_t{1} << padding) - 1;
        const bool padded = (buffer_ & ones) == ones;
        count_ -= padding;
        return padded && count_ == 0;
    }

    // The next byte to read: after alignToByte, where a marker must stand.
    std::size_t pos() const { return pos_; }
    // The byte that holds the next bit: where decoding failed when it fails.
    std::size_t failingByte() const {
        if (fetched_ == 0) {
            return pos_;
        }
        // Counted back from the byte after the last one read: one for each byte, one more for
        // each stuffed zero after an 0xFF.
        const int back = count_ == 0 ? 1 : (count_ + 7) / 8;
        return pos_ - static_cast<std::size_t>(back) -
               static_cast<std::size_t>(countOnes(stuffed_ & ((1u << back) - 1)));
    }
    const Stop& stop() const { return stop_; }
    bool stopped() const { return stopped_; }

  private:
    // Reading a byte at a time is what decoding costs most; the bits are taken in as many at
    // once as the buffer holds wherever that changes nothing: past the stop nothing is read.
    void fillTo(int n) {
        if (count_ < n) {
            refill();
        }
    }

    [[gnu::noinline]] void refill() {
        while (count_ <= kBufferBits - 8) {
            const std::size_t take = static_cast<std::size_t>(kBufferBits - count_) / 8;
            if (!stopped_ && takeClean(take)) {
                continue;
            }
            if (!fetch()) {
                return;
            }
        }
    }

    // Takes the next `take` bytes in one step when none is 0xFF (a marker or a stuffed zero
    // byte) and none starts a 512-byte block (which is looked at first): false otherwise.
    bool takeClean(std::size_t take) {
        const std::size_t inBlock = pos_ % kBlockSize;
        if (inBlock == 0 || !fits(bytes_, pos_, 8)) {
            return false;
        }
        take = std::min(take, kBlockSize - inBlock);
        std::uint64_t word = 0;
        std::memcpy(&word, bytes_.data() + pos_, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        const std::uint64_t inverted = ~word;
        const std::uint64_t zeroBytes =
            (inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL;
        const std::uint64_t taken = ~std::uint64_t{0} << (64 - 8 * take);
        if ((zeroBytes & taken) != 0) {
            return false;  // a 0xFF byte among them (or, rarely, seemingly: read singly then)
        }
        buffer_ = take == 8 ? word : (buffer_ << (8 * take)) | (word >> (64 - 8 * take));
        stuffed_ <<= take;
        fetched_ += take;
        pos_ += take;
        count_ += static_cast<int>(8 * take);
        return true;
    }

    bool fetch() {
        if (stopped_) {
            return false;
        }
        if (pos_ >= bytes_.size()) {
            return halt({bytes_.size(), true});
        }
        if (pos_ % kBlockSize == 0 && repeatsOneValue(pos_)) {
            return halt({pos_, false});
        }
        const std::uint8_t byte = u8(bytes_, pos_);
        if (byte == kMarkerStart) {
            if (pos_ + 1 >= bytes_.size()) {
                return halt({bytes_.size(), true});
            }
            if (u8(bytes_, pos_ + 1) != 0x00) {
                return halt({pos_, false});  // a marker: the data stops before it
            }
            pos_ += 2;
        } else {
            ++pos_;
        }
        stuffed_ = (stuffed_ << 1) | (byte == kMarkerStart ? 1u : 0u);
        ++fetched_;
        buffer_ = (buffer_ << 8) | byte;
        count_ += 8;
        return true;
    }

    bool halt(Stop stop) {
        stop_ = stop;
        stopped_ = true;
        return false;
    }

    bool repeatsOneValue(std::size_t block) const {
        if (!fits(bytes_, block, kBlockSize)) {
            return false;
        }
        const ByteSpan data = bytes_.subspan(block, kBlockSize);
        return std::all_of(data.begin(), data.end(), [&](std::byte b) { return b == data[0]; });
    }

    ByteSpan bytes_;
    std::size_t pos_ = 0;
    static constexpr int kBufferBits = 64;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
    // Which of the last bytes read (the last in the lowest bit) were an 0xFF followed by a
    // stuffed zero: where each byte in the buffer lies.
    std::uint32_t stuffed_ = 0;
    std::size_t fetched_ = 0;
    bool stopped_ = false;
    Stop stop_;
};

// Which coefficients of each block have been nonzero in the scans so far, for the AC
// refinement scans of a progressive picture. Blocks are counted component after component;
// storage is taken in chunks as blocks are first marked, so a frame that declares a huge size
// costs only what its data really reaches. A copy shares the chunks until one side changes
// one (a decoding tried with several continuations changes only the chunks past its break).
class CoefficientHistory {
  public:
    // False when the frame has more blocks than a picture can have.
    bool resize(std::uint64_t blocks) {
        if (blocks > kMostBlocks) {
            return false;
        }
        chunks_.clear();
        chunks_.resize(static_cast<std::size_t>((blocks + kChunkBlocks - 1) / kChunkBlocks));
        return true;
    }

    // Bit k set for each coefficient k of `block` that has been nonzero.
    std::uint64_t nonzero(std::uint64_t block) const {
        const auto& chunk = chunks_[static_cast<std::size_t>(block / kChunkBlocks)];
        return chunk ? (*chunk)[block % kChunkBlocks] : 0;
    }

    // Marks the coefficients of `block` whose bits `coefficients` sets nonzero; the ones that
    // were not before.
    std::uint64_t mark(std::uint64_t block, std::uint64_t coefficients) {
        const std::uint64_t added = coefficients & ~nonzero(block);
        if (added != 0) {
            writable(block) |= added;
        }
        return added;
    }

    void unmark(std::uint64_t block, std::uint64_t coefficients) {
        writable(block) &= ~coefficients;
    }

  private:
    static constexpr std::uint64_t kChunkBlocks = 4096;
    static constexpr std::uint64_t kMostBlocks = std::uint64_t{1} << 28;
    using Chunk = std::array<std::uint64_t, kChunkBlocks>;

    std::uint64_t& writable(std::uint64_t block) {
        auto& chunk = chunks_[static_cast<std::size_t>(block / kChunkBlocks)];
        if (!chunk) {
            chunk = std::make_shared<Chunk>();
        } else if (chunk.use_count() > 1) {
            chunk = std::make_shared<Chunk>(*chunk);
        }
        return (*chunk)[block % kChunkBlocks];
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
};

}  // namespace qvx::jpeg
