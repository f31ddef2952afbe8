// A JPEG's Huffman table as DHT defines it, with the lookups the decoding walk
// (jpeg_validation.cpp) reads codes by: most codes with their extra bits in one step, and in a
// sequential scan's AC coefficients, which only need counting, several codes at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/bytes.h"

namespace qvx::jpeg {

constexpr int kMaxCodeLength = 16;

class HuffmanTable {
  public:
    // What its symbols mean: the size of a DC difference, or an AC run of zeros and size.
    enum class Coding { Dc, Ac };

    // False when the counts do not describe a prefix code or the segment is too short.
    bool load(ByteSpan segment, std::size_t& at, Coding coding);

    bool defined() const { return defined_; }

    // Adds the runs below to an AC table's lookup, for a sequential scan.
    void addRuns();

    // The symbol whose code is `code` of `length` bits, if one is.
    std::optional<std::uint8_t> symbol(std::int32_t code, int length) const {
        const std::int32_t offset = code - firstCode_[length];
        if (offset < 0 || offset >= counts_[length]) {
            return std::nullopt;
        }
        return symbols_[static_cast<std::size_t>(firstIndex_[length] + offset)];
    }

    // The code that starts the next kShortBits bits, when it is no longer than them: its
    // length (high byte) and symbol (low byte); 0 otherwise.
    static constexpr int kShortBits = 9;
    std::uint16_t shortCode(std::uint32_t nextBits) const { return lookups_->shortCodes[nextBits]; }

    // What the next kLookupBits bits begin with, read by the functions below.
    static constexpr int kLookupBits = 12;
    const std::uint32_t* lookup() const { return lookups_->entries.data(); }

    // The first code's symbol.
    static int symbolOf(std::uint32_t entry) { return static_cast<int>(entry >> 24); }
    // The bits of the first code and the extra bits after it, when all lie within the lookup
    // bits and its symbol is a common one that needs no check: a DC size up to 11, an AC size
    // up to 10, end of block or a run of sixteen zeros (sizes every precision allows); 0
    // otherwise.
    static int wholeBits(std::uint32_t entry) { return static_cast<int>((entry >> 20) & 0x0F); }

    // AC tables, once addRuns() was called: the codes from the first on that lie whole within the
    // lookup bits, as a sequential scan takes them (each of them one wholeBits would give), up to
    // the first end of block. They are taken at once when the coefficient the block is at plus
    // runNeed is still in the block (63 when no code is), and the bit buffer holds kMaxCodeLength
    // bits at the last code's start (runLastStart bits in): their bits (runBits), and how far they
    // move along the block (runAdvance; 0: they end it).
    static int runBits(std::uint32_t entry) { return static_cast<int>(entry & 0x0F); }
    static int runNeed(std::uint32_t entry) { return static_cast<int>((entry >> 4) & 0x3F); }
    static int runAdvance(std::uint32_t entry) { return static_cast<int>((entry >> 10) & 0x3F); }
    static int runLastStart(std::uint32_t entry) { return static_cast<int>((entry >> 16) & 0x0F); }

  private:
    struct Lookups {
        std::array<std::uint16_t, 1 << kShortBits> shortCodes{};
        std::array<std::uint32_t, 1 << kLookupBits> entries{};
        bool runs = false;
    };
    class RecentLookups;

    static RecentLookups& recentLookups();
    bool sameCode(const HuffmanTable& other) const;
    std::shared_ptr<const Lookups> makeLookups(bool runs) const;
    void fillRuns(Lookups& lookups) const;

    std::array<std::int32_t, kMaxCodeLength + 1> firstCode_{};
    std::array<int, kMaxCodeLength + 1> firstIndex_{};
    std::array<int, kMaxCodeLength + 1> counts_{};
    std::array<std::uint8_t, 256> symbols_{};
    int symbolCount_ = 0;
    Coding coding_ = Coding::Dc;
    // Never changed once made: a decoding's copies share them.
    std::shared_ptr<const Lookups> lookups_;
    bool defined_ = false;
};

}  // namespace qvx::jpeg
