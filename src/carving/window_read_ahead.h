// Reads the windows of a carving pass on a thread of its own, a few windows ahead of the
// examination: the copy out of the page cache (or the device's transfer) overlaps the
// examination, so a search runs at the speed of the reading rather than at the sum of reading
// and examining.
//
// The windows are read in order into a ring of buffers, each with one request. The two threads
// wake each other only when half the ring is ready (or free), not at every window, so that the
// hand-over costs little beside the reading itself; when reading is slow (a failing disk) the
// examination does not wait for half the ring but takes each window as it comes. The window handed
// out by next() stays valid until the following next(). The pass's own reads of the source (a
// picture's sectors read again, the reassembly's) go through source(), which takes turns with the
// reading thread, so no source is read from two threads at once on the pass's account.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

// A source whose reads take turns with one another (one at a time, from any thread).
class TurnTakingSource final : public SectorSource {
  public:
    explicit TurnTakingSource(SectorSource& inner) : inner_(inner) {}

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override;
    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override;
    // A copy in the kernel reads the source too: it takes its turn like a read.
    std::uint64_t copySectors(std::uint64_t lba, std::uint64_t bytes,
                              const DescriptorCopy& copy) override;
    std::optional<std::uint64_t> stoppedAnsweringAt() const override;
    std::uint64_t sectorCount() const override;
    std::shared_ptr<void> hold() override;

  private:
    SectorSource& inner_;
    mutable std::mutex turn_;
};

class WindowReadAhead {
  public:
    // Reads sectors [first, end) of `source` in windows of `windowSectors` (the last one cut at
    // `end`): the first when it is asked for, the others on a thread of their own from then on.
    WindowReadAhead(SectorSource& source, std::uint64_t first, std::uint64_t end,
                    std::uint32_t windowSectors);
    // Waits for the read in flight (at most one window) and ends the thread.
    ~WindowReadAhead();
    WindowReadAhead(const WindowReadAhead&) = delete;
    WindowReadAhead& operator=(const WindowReadAhead&) = delete;

    struct Window {
        std::uint64_t first = 0;
        std::span<const std::byte> bytes;  // whole sectors; unreadable ones read as zeros
        UnreadableSectors unreadable;      // the sectors of this window that could not be read
    };
    // The next window in disk order (none after the last), waiting for it to be read. What its
    // read threw is thrown here. After a window whose device stopped answering nothing more is
    // read.
    std::optional<Window> next();

    // The source, for reads that must take turns with the reading thread's.
    SectorSource& source() { return turns_; }

  private:
    struct Slot {
        Window window;
        std::exception_ptr failure;  // what the read of this window threw
    };
    struct FreeWindows {
        void operator()(std::byte* windows) const;
    };
    // The first window, read on the calling thread; the reading thread starts after it.
    std::optional<Window> readFirst();
    // Reads `count` sectors from `from` into `slot`; true when nothing can be read after them
    // (the device stopped answering, or the read threw: slot.failure).
    bool fill(Slot& slot, std::uint64_t from, std::uint32_t count);
    // The length of the window at readUpTo_.
    std::uint32_t nextCount() const;
    void run();
    std::size_t freeSlots() const;

    TurnTakingSource turns_;
    const std::uint64_t end_;
    const std::uint32_t windowSectors_;
    std::vector<Slot> ring_;
    // The slots' windows one after another, filled by the reads only: never cleared first.
    std::unique_ptr<std::byte, FreeWindows> windows_;
    std::size_t batch_;  // slots ready (or free) before the waiting thread is woken

    std::mutex mutex_;
    std::condition_variable readyChanged_;  // the examining thread waits on it
    std::condition_variable freeChanged_;   // the reading thread waits on it
    std::size_t head_ = 0;                  // the slot next() hands out next
    std::size_t ready_ = 0;                 // slots read and not yet handed out, from head_ on
    bool handedOut_ = false;                // the slot before head_ is still being examined
    std::uint64_t readUpTo_;                // the first sector not yet read (nor being read)
    bool readerDone_ = false;  // the reader read its last window, or stopped after a failure
    bool ending_ = false;
    std::size_t examinerNeeds_ = 0;  // ready slots the examining thread waits for (0: none)
    bool readerWaiting_ = false;
    bool started_ = false;  // the first window was handed out (only the examining thread)
    std::thread thread_;    // started after the first window
};

}  // namespace qvx
