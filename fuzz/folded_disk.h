// A disk of any size made from a fuzzer's input, so structures that point far into a disk
// (extended chains, boot sectors at cylinder starts) are reached by small inputs.
//
// The input starts with a header: the disk's sector count (8 bytes, little-endian, reduced to
// at most `maxSectors`) and one byte that makes a pattern of sectors unreadable (0: none;
// n: every sector whose number leaves n - 1 when divided by n + 1). The rest of the input is
// the disk's content, repeated as often as the disk needs: sector s reads content sector
// s mod (content sectors). Content shorter than a sector is padded with zeros.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/sector_source.h"
#include "fuzz_support.h"

namespace qvx::fuzz {

class FoldedDisk final : public SectorSource {
  public:
    static constexpr std::size_t kHeaderSize = 9;

    FoldedDisk(ByteSpan input, std::uint64_t maxSectors) {
        const std::uint64_t claimed = le64(input, 0);
        sectors_ = maxSectors == 0 ? 0 : claimed % (maxSectors + 1);
        unreadableEvery_ = u8(input, 8);
        const ByteSpan content = input.subspan(std::min(input.size(), kHeaderSize));
        const std::size_t contentSectors =
            std::max<std::size_t>(1, (content.size() + kSectorSize - 1) / kSectorSize);
        content_.assign(contentSectors * kSectorSize, std::byte{0});
        std::copy(content.begin(), content.end(), content_.begin());
    }

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        ++readRequests_;
        require(buffer.size() >= std::size_t{count} * kSectorSize);
        bool whole = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::byte* out = buffer.data() + std::size_t{i} * kSectorSize;
            const std::uint64_t sector = lba + i;
            if (!readable(sector)) {
                std::memset(out, 0, kSectorSize);
                whole = false;
                continue;
            }
            const std::uint64_t folded = sector % (content_.size() / kSectorSize);
            std::memcpy(out, content_.data() + folded * kSectorSize, kSectorSize);
        }
        return whole ? 1 : 0;
    }

    std::uint64_t sectorCount() const override { return sectors_; }
    std::uint64_t readRequests() const { return readRequests_; }

  private:
    bool readable(std::uint64_t sector) const {
        if (sector >= sectors_ && sectors_ != 0) {
            return false;
        }
        return unreadableEvery_ == 0 || sector % (unreadableEvery_ + 1u) != unreadableEvery_ - 1u;
    }

    std::uint64_t sectors_ = 0;
    unsigned unreadableEvery_ = 0;
    std::vector<std::byte> content_;
    std::uint64_t readRequests_ = 0;
};

}  // namespace qvx::fuzz
