// A source that asks a search to stop after a given number of read requests, so the fuzz
// targets stop searches at every point a user could.
#pragma once

#include <stop_token>

#include "core/sector_source.h"

namespace qvx::fuzz {

class StopAfterReads final : public SectorSource {
  public:
    // `reads` 0: never stops.
    StopAfterReads(SectorSource& source, unsigned reads) : source_(source), left_(reads) {}

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        countRequest();
        return source_.readSectors(lba, count, buffer);
    }
    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override {
        countRequest();
        return source_.readSectorsNoting(lba, count, buffer, unreadable);
    }
    std::uint64_t sectorCount() const override { return source_.sectorCount(); }
    std::optional<std::uint64_t> stoppedAnsweringAt() const override {
        return source_.stoppedAnsweringAt();
    }
    std::stop_token token() const { return stop_.get_token(); }

  private:
    void countRequest() {
        if (left_ != 0 && --left_ == 0) {
            stop_.request_stop();
        }
    }

    SectorSource& source_;
    unsigned left_;
    std::stop_source stop_;
};

}  // namespace qvx::fuzz
