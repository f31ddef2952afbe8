// The unreadable-partition-table notice: when the partition table looks damaged (or a read of
// the disk fails) while the user is on the disk page, the program says so once and starts the
// lost-partition search. It acts once per visit of the disk page; going Back to the disk page
// arms it again.
//
// Thread-safe: the sector reader's failure hook may call it from a worker thread while the
// window thread re-arms it.
#pragma once

#include <atomic>
#include <string_view>

#include "partitions/partition_texts.h"

namespace qvx {

class PartitionTableNotice {
  public:
    static constexpr std::string_view kStatusText = kCorruptedTableStatus;

    // Called when the user comes back to the disk page.
    void arm() { armed_.store(true); }

    // True exactly once per visit, and only while the user is on the disk page: the caller
    // then shows kStatusText and starts the lost-partition search.
    bool tryFire(bool onDiskPage) { return onDiskPage && armed_.exchange(false); }

  private:
    std::atomic<bool> armed_{true};
};

}  // namespace qvx
