// Reads a pass's windows, one window ahead of the examination where the source is worth it.
//
// A window is read in one request, into a buffer zeroed first (a sector that cannot be read
// then holds zeros rather than what the buffer held before). Reading ahead, the request runs
// on a thread of the reader's own while the pass examines the window before: the device (or
// the kernel's copy out of its cache) works while the pass matches and collects. Otherwise
// the request is made in wait(), on the pass's thread, so a pass that stops never asks for
// a window it will not examine.
#pragma once

#include <cstdint>
#include <exception>
#include <semaphore>
#include <span>
#include <thread>

#include "core/sector_source.h"

namespace qvx {

class WindowReader {
  public:
    explicit WindowReader(SectorSource& source);
    // Waits for a read in progress; a read not yet begun is not made.
    ~WindowReader();
    WindowReader(const WindowReader&) = delete;
    WindowReader& operator=(const WindowReader&) = delete;

    // Asks for the sectors from `lba` that fill `window` (whole sectors; it must stay alive
    // until wait() returns or the reader goes away). At most one read is asked for at a time.
    void start(std::uint64_t lba, std::span<std::byte> window);

    // Returns once the read asked for by start() has ended: the window holds its sectors.
    // Without a read asked for, returns at once. Rethrows what the source threw.
    void wait();

  private:
    void read();
    void readAhead();

    SectorSource& source_;
    std::uint64_t lba_ = 0;
    std::span<std::byte> window_;
    bool pending_ = false;
    std::exception_ptr failure_;
    // The pass and the reader's thread hand the request back and forth; each release orders
    // the request's fields (and the window's bytes) before the other side's acquire.
    std::binary_semaphore requested_{0};
    std::binary_semaphore done_{0};
    bool quit_ = false;
    std::jthread thread_;  // only when reading ahead
};

}  // namespace qvx
