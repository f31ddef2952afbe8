// A source that keeps count of what was asked of another: how many sectors came back read,
// and how far into the disk the reads reached. The CLI asks it, after a search, whether
// anything could be read at all (a source whose every read failed searched nothing, whatever
// the search says it found) and how far a stopped search got.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/sector_source.h"

namespace qvx {

class TalliedSource final : public SectorSource {
  public:
    // `inner` must outlive this source.
    explicit TalliedSource(SectorSource& inner) : inner_(inner) {}

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override;
    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override;
    // Counts the whole sectors copied; the read that finishes a copy cut short counts the rest.
    std::uint64_t copySectors(std::uint64_t lba, std::uint64_t bytes,
                              const DescriptorCopy& copy) override;
    std::optional<std::uint64_t> stoppedAnsweringAt() const override {
        return inner_.stoppedAnsweringAt();
    }
    std::uint64_t sectorCount() const override { return inner_.sectorCount(); }
    std::shared_ptr<void> hold() override { return inner_.hold(); }

    // Sectors asked for, and of them the ones known to have been read.
    std::uint64_t sectorsAsked() const { return asked_.load(); }
    std::uint64_t sectorsRead() const { return read_.load(); }
    // True when reads were asked for and not one sector came back.
    bool nothingRead() const { return sectorsAsked() != 0 && sectorsRead() == 0; }
    // The sector after the furthest one a read asked for; 0 before the first read.
    std::uint64_t reachedSector() const { return reached_.load(); }

  private:
    void note(std::uint64_t lba, std::uint64_t count, std::uint64_t read);

    SectorSource& inner_;
    std::atomic<std::uint64_t> asked_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> reached_{0};
};

}  // namespace qvx
