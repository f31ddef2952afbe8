// The one shape of every engine step (carving passes, partition searches, file-system scans,
// saving):
//
//     Outcome step(SectorSource& source, const Request& request, FoundSink<Item>& sink,
//                  EngineObserver& observer, std::stop_token stop);
//
// A step runs as a blocking call on the caller's thread (a worker in the wizard). What it
// finds goes to the sink as it is found, in order, on that thread; progress and texts go to
// the observer; the stop token is checked between reads (windows, clusters, records), so a
// stop takes effect within a fraction of a second and what was found so far stays found.
// Its outcome (a struct that holds a StepOutcome, or is one) says whether it was stopped, how
// much it found and which sectors it could not read. Failures that end a step before it ran
// cross as Result<Outcome> errors.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

struct StepOutcome {
    bool stopped = false;     // the stop token ended the step before its end
    std::uint64_t found = 0;  // items handed to the sink
    UnreadableSectors unreadable;
};

// Receives what a step finds, in the order it is found, on the step's thread.
template <typename Item>
class FoundSink {
  public:
    virtual ~FoundSink() = default;
    virtual void found(Item item) = 0;
};

// Keeps everything found: for the CLI and tests.
template <typename Item>
class FoundList final : public FoundSink<Item> {
  public:
    void found(Item item) override { items.push_back(std::move(item)); }
    std::vector<Item> items;
};

// Hands each item to a function.
template <typename Item>
class FoundCallback final : public FoundSink<Item> {
  public:
    explicit FoundCallback(std::function<void(Item)> onFound) : onFound_(std::move(onFound)) {}
    void found(Item item) override {
        if (onFound_) {
            onFound_(std::move(item));
        }
    }

  private:
    std::function<void(Item)> onFound_;
};

// The one way engine steps read: `count` sectors from `lba` into `buffer`. Sectors that cannot
// be read come as zeros and are noted in `unreadable`. True when the whole run was read. When
// the device has stopped answering, `unreadable` says where (stoppedAnsweringAt) and the step
// ends: every further read would fail.
inline bool readRun(SectorSource& source, std::uint64_t lba, std::uint32_t count,
                    std::span<std::byte> buffer, UnreadableSectors& unreadable) {
    const bool whole = source.readSectorsNoting(lba, count, buffer, unreadable) != 0;
    if (!whole) {
        if (const auto gone = source.stoppedAnsweringAt()) {
            unreadable.noteStoppedAnswering(*gone);
        }
    }
    return whole;
}

}  // namespace qvx
