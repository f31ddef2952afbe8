// A disk of any size made from a fuzzer's input, so structures that point far into a disk
// (extended chains, boot sectors at cylinder starts) are reached by small inputs.
//
// The input starts with a header: the disk's sector count (8 bytes, little-endian, reduced to
// at most `maxSectors`) and one fault byte: 0 none; n below 128 makes every sector whose
// number leaves n - 1 when divided by n + 1 unreadable; n from 128 on makes the disk stop
// answering at the first read that reaches sector (n - 128) * 64. The rest of the input is
// the disk's content, repeated as often as the disk needs: sector s reads content sector
// s mod (content sectors). Content shorter than a sector is padded with zeros.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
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
        const unsigned faults = u8(input, 8);
        if (faults < 128) {
            unreadableEvery_ = faults;
        } else {
            vanishAt_ = std::uint64_t{faults - 128} * 64;
        }
        const ByteSpan content = input.subspan(std::min(input.size(), kHeaderSize));
        const std::size_t contentSectors =
            std::max<std::size_t>(1, (content.size() + kSectorSize - 1) / kSectorSize);
        content_.assign(contentSectors * kSectorSize, std::byte{0});
        std::copy(content.begin(), content.end(), content_.begin());
    }

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        ++readRequests_;
        requestsAfterGone_ += goneAt_ ? 1 : 0;
        require(buffer.size() >= std::size_t{count} * kSectorSize);
        if (vanishAt_ && !goneAt_ && lba + count > *vanishAt_) {
            goneAt_ = lba;
        }
        if (goneAt_) {
            std::memset(buffer.data(), 0, std::size_t{count} * kSectorSize);
            return 0;
        }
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
    std::optional<std::uint64_t> stoppedAnsweringAt() const override { return goneAt_; }
    std::uint64_t readRequests() const { return readRequests_; }
    // Requests made after a request found the disk gone.
    std::uint64_t requestsAfterGone() const { return requestsAfterGone_; }

  private:
    bool readable(std::uint64_t sector) const {
        if (sector >= sectors_ && sectors_ != 0) {
            return false;
        }
        return unreadableEvery_ == 0 || sector % (unreadableEvery_ + 1u) != unreadableEvery_ - 1u;
    }

    std::uint64_t sectors_ = 0;
    unsigned unreadableEvery_ = 0;
    std::optional<std::uint64_t> vanishAt_;
    std::optional<std::uint64_t> goneAt_;
    std::vector<std::byte> content_;
    std::uint64_t readRequests_ = 0;
    std::uint64_t requestsAfterGone_ = 0;
};

}  // namespace qvx::fuzz
