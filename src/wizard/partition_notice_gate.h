// When the unreadable-partition-table notice acts: only while the user is on the disk page,
// once per visit of that page. It is offered from several places (the sector reader's failure
// hook on any thread, the table reading at Next); what it does (the status text, the search)
// happens on the window's thread when the user leaves the disk page, because the search is
// shown on the criteria page.
//
// Thread-safe: the offers may come from any thread while the window thread moves between pages.
#pragma once

#include <atomic>

#include "partitions/partition_table_notice.h"

namespace qvx {

class PartitionNoticeGate {
  public:
    // The window opens on the disk page with the notice armed.
    PartitionNoticeGate() = default;

    // Back from the criteria page: a new visit, the notice armed again.
    void enterDiskPage() {
        notice_.arm();
        onDiskPage_.store(true);
    }
    void leaveDiskPage() { onDiskPage_.store(false); }

    // The partition table looked damaged, was not read, or listed no partition. Acts when the
    // user is on the disk page and it has not acted during this visit.
    void offer() {
        if (notice_.tryFire(onDiskPage_.load())) {
            acted_.store(true);
        }
    }

    // True once after the notice acted: the caller shows the notice's status text and starts
    // the lost-partition search.
    bool takeAction() { return acted_.exchange(false); }

  private:
    PartitionTableNotice notice_;
    std::atomic<bool> onDiskPage_{true};
    std::atomic<bool> acted_{false};
};

}  // namespace qvx
