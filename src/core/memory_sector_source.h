// A SectorSource over bytes in memory, for tests and fuzzers. Sectors listed as unreadable
// fail like bad sectors of a disk: the whole run fails, the readable sectors are filled and
// the others read as zeros.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "core/sector_source.h"

namespace qvx {

class MemorySectorSource final : public SectorSource {
  public:
    explicit MemorySectorSource(std::vector<std::byte> bytes,
                                std::set<std::uint64_t> unreadable = {})
        : bytes_(std::move(bytes)), unreadable_(std::move(unreadable)) {}

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        ++runsRead_;
        if (buffer.size() < std::size_t{count} * kSectorSize) {
            return 0;
        }
        bool whole = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            whole = readOne(lba + i, buffer.subspan(std::size_t{i} * kSectorSize, kSectorSize)) &&
                    whole;
        }
        return whole ? 1 : 0;
    }

    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override {
        const std::int32_t whole = readSectors(lba, count, buffer);
        if (whole == 0 && buffer.size() >= std::size_t{count} * kSectorSize) {
            for (std::uint32_t i = 0; i < count; ++i) {
                if (unreadable_.count(lba + i) != 0 || lba + i >= sectorCount()) {
                    unreadable.add(lba + i);
                }
            }
        }
        return whole;
    }

    std::uint64_t sectorCount() const override { return bytes_.size() / kSectorSize; }
    // How many runs were asked for: lets tests check that bulk reads are one request.
    std::size_t runsRead() const { return runsRead_.load(); }
    std::vector<std::byte>& bytes() { return bytes_; }

  private:
    bool readOne(std::uint64_t sector, std::span<std::byte> out) const {
        if (unreadable_.count(sector) != 0 || sector >= sectorCount()) {
            std::fill(out.begin(), out.end(), std::byte{0});
            return false;
        }
        std::memcpy(out.data(), bytes_.data() + sector * kSectorSize, kSectorSize);
        return true;
    }

    std::vector<std::byte> bytes_;
    std::set<std::uint64_t> unreadable_;
    std::atomic<std::size_t> runsRead_{0};  // reads may come from several threads
};

}  // namespace qvx
