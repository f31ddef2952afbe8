#include "carving/jpeg_huffman_table.h"

#include <algorithm>

namespace qvx::jpeg {

namespace {

constexpr int kLargestDcSize = 11;
constexpr int kLargestAcSize = 10;
constexpr int kEndOfBlock = 0x00;
constexpr int kSixteenZeros = 0xF0;
constexpr int kLastCoefficient = 63;
// An entry's need when no run of codes lies in its bits: more than any coefficient has left.
constexpr std::uint32_t kNoRun = kLastCoefficient << 4;

// The extra bits after a symbol's code when the walk may take them without a check; -1
// otherwise.
int extraBits(HuffmanTable::Coding coding, int symbol) {
    if (coding == HuffmanTable::Coding::Dc) {
        return symbol <= kLargestDcSize ? symbol : -1;
    }
    if (symbol == kEndOfBlock || symbol == kSixteenZeros) {
        return 0;
    }
    const int size = symbol & 0x0F;
    return size >= 1 && size <= kLargestAcSize ? size : -1;
}

}  // namespace

// The lookups made lately on this thread, by the code they were made for: the pictures of one
// camera share their tables, and a decoding started over reads the same ones again. Making a
// table's runs costs as much as decoding a small picture.
class HuffmanTable::RecentLookups {
  public:
    std::shared_ptr<const Lookups> find(const HuffmanTable& table, bool runs) {
        for (const Recent& recent : recent_) {
            if (recent.lookups && recent.runs == runs && recent.table.sameCode(table)) {
                return recent.lookups;
            }
        }
        Recent& oldest = recent_[next_];
        next_ = (next_ + 1) % recent_.size();
        oldest.table = table;
        oldest.runs = runs;
        oldest.lookups = table.makeLookups(runs);
        oldest.table.lookups_.reset();
        return oldest.lookups;
    }

  private:
    struct Recent {
        HuffmanTable table;
        bool runs = false;
        std::shared_ptr<const Lookups> lookups;
    };
    std::array<Recent, 16> recent_;
    std::size_t next_ = 0;
};

bool HuffmanTable::load(ByteSpan segment, std::size_t& at, Coding coding) {
    if (!fits(segment, at, kMaxCodeLength)) {
        return false;
    }
    std::size_t total = 0;
    std::int32_t code = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        const int count = u8(segment, at + static_cast<std::size_t>(length) - 1);
        firstCode_[length] = code;
        firstIndex_[length] = static_cast<int>(total);
        counts_[length] = count;
        code += count;
        total += static_cast<std::size_t>(count);
        if (code > (1 << length)) {
            return false;
        }
        code <<= 1;
    }
    at += kMaxCodeLength;
    if (total == 0 || total > symbols_.size() || !fits(segment, at, total)) {
        return false;
    }
    for (std::size_t i = 0; i < total; ++i) {
        symbols_[i] = u8(segment, at + i);
    }
    at += total;
    symbolCount_ = static_cast<int>(total);
    coding_ = coding;
    lookups_ = recentLookups().find(*this, false);
    defined_ = true;
    return true;
}

void HuffmanTable::addRuns() {
    if (coding_ == Coding::Ac && !lookups_->runs) {
        lookups_ = recentLookups().find(*this, true);
    }
}

HuffmanTable::RecentLookups& HuffmanTable::recentLookups() {
    static thread_local RecentLookups recent;
    return recent;
}

bool HuffmanTable::sameCode(const HuffmanTable& other) const {
    return coding_ == other.coding_ && counts_ == other.counts_ &&
           symbolCount_ == other.symbolCount_ &&
           std::equal(symbols_.begin(), symbols_.begin() + symbolCount_, other.symbols_.begin());
}

std::shared_ptr<const HuffmanTable::Lookups> HuffmanTable::makeLookups(bool runs) const {
    auto lookups = std::make_shared<Lookups>();
    lookups->runs = runs;
    lookups->entries.fill(kNoRun);
    // Each code fills the entries of all the bits that start with it.
    for (int length = 1; length <= kLookupBits; ++length) {
        for (int i = 0; i < counts_[length]; ++i) {
            const int code = firstCode_[length] + i;
            const int symbol = symbols_[static_cast<std::size_t>(firstIndex_[length] + i)];
            if (length <= kShortBits) {
                const int spread = 1 << (kShortBits - length);
                std::fill_n(lookups->shortCodes.begin() + code * spread, spread,
                            static_cast<std::uint16_t>(length << 8 | symbol));
            }
            const int extra = extraBits(coding_, symbol);
            const int whole = extra >= 0 && length + extra <= kLookupBits ? length + extra : 0;
            const int spread = 1 << (kLookupBits - length);
            std::fill_n(lookups->entries.begin() + code * spread, spread,
                        static_cast<std::uint32_t>(symbol) << 24 |
                            static_cast<std::uint32_t>(whole) << 20 | kNoRun);
        }
    }
    if (runs) {
        fillRuns(*lookups);
    }
    return lookups;
}

// Walks the codes of each entry's bits as a sequential scan takes them, counting where each
// lands relative to the coefficient the block is at.
void HuffmanTable::fillRuns(Lookups& lookups) const {
    constexpr std::uint32_t kMask = (1u << kLookupBits) - 1;
    for (std::uint32_t bits = 0; bits <= kMask; ++bits) {
        int offset = 0;
        int lastStart = 0;
        int at = 0;  // the coefficient the block is at
        int need = 0;
        bool ended = false;
        while (offset < kLookupBits) {
            const std::uint32_t first = lookups.entries[(bits << offset) & kMask];
            const int whole = wholeBits(first);
            if (whole == 0 || offset + whole > kLookupBits) {
                break;
            }
            const int symbol = symbolOf(first);
            // Every code is read with the block not yet over; a coefficient lies in it.
            int codeNeed = at;
            int next = at;
            if (symbol == kSixteenZeros) {
                next = at + 16;
            } else if (symbol != kEndOfBlock) {
                codeNeed = at + (symbol >> 4);
                next = codeNeed + 1;
            }
            if (codeNeed >= kLastCoefficient || next > kLastCoefficient) {
                break;
            }
            need = std::max(need, codeNeed);
            lastStart = offset;
            offset += whole;
            if (symbol == kEndOfBlock) {
                ended = true;
                break;
            }
            at = next;
        }
        if (offset > 0) {
            std::uint32_t& entry = lookups.entries[bits];
            entry = (entry & 0xFFF00000u) | static_cast<std::uint32_t>(lastStart) << 16 |
                    static_cast<std::uint32_t>(ended ? 0 : at) << 10 |
                    static_cast<std::uint32_t>(need) << 4 | static_cast<std::uint32_t>(offset);
        }
    }
}

}  // namespace qvx::jpeg
