#include "carving/window_read_ahead.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/engine_step.h"

namespace qvx {

namespace {

// Eight windows of 512 KiB in flight: the reader runs on while the examining thread works
// through half of them.
constexpr std::size_t kRingSlots = 8;
// How long the examining thread waits for a whole batch while some windows are ready: far
// longer than a batch takes from the page cache or a healthy disk.
constexpr std::chrono::milliseconds kLongestLag{2};

// The windows are one block in huge pages where the kernel gives them: the ring's 4 MiB in
// small pages cost a thousand page faults, a fifth of the time of searching an empty 64 MiB
// card.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::byte* allocateWindows(std::size_t bytes) {
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    auto* const windows = static_cast<std::byte*>(std::aligned_alloc(kHugePage, rounded));
    if (windows == nullptr) {
        throw std::bad_alloc();
    }
    madvise(windows, rounded, MADV_HUGEPAGE);  // a hint: small pages serve as well
    return windows;
}

}  // namespace

std::int32_t TurnTakingSource::readSectors(std::uint64_t lba, std::uint32_t count,
                                           std::span<std::byte> buffer) {
    const std::lock_guard lock(turn_);
    return inner_.readSectors(lba, count, buffer);
}

std::int32_t TurnTakingSource::readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                                 std::span<std::byte> buffer,
                                                 UnreadableSectors& unreadable) {
    const std::lock_guard lock(turn_);
    return inner_.readSectorsNoting(lba, count, buffer, unreadable);
}

std::uint64_t TurnTakingSource::copySectors(std::uint64_t lba, std::uint64_t bytes,
                                            const DescriptorCopy& copy) {
    const std::lock_guard lock(turn_);
    return inner_.copySectors(lba, bytes, copy);
}

std::optional<std::uint64_t> TurnTakingSource::stoppedAnsweringAt() const {
    const std::lock_guard lock(turn_);
    return inner_.stoppedAnsweringAt();
}

std::uint64_t TurnTakingSource::sectorCount() const {
    const std::lock_guard lock(turn_);
    return inner_.sectorCount();
}

std::shared_ptr<void> TurnTakingSource::hold() {
    const std::lock_guard lock(turn_);
    return inner_.hold();
}

WindowReadAhead::WindowReadAhead(SectorSource& source, std::uint64_t first, std::uint64_t end,
                                 std::uint32_t windowSectors)
    : turns_(source),
      end_(std::max(first, end)),
      windowSectors_(std::max<std::uint32_t>(windowSectors, 1)),
      // A short range needs no more slots than it has windows.
      ring_(static_cast<std::size_t>(std::clamp<std::uint64_t>(
          (end_ - first + windowSectors_ - 1) / windowSectors_, 1, kRingSlots))),
      windows_(allocateWindows(ring_.size() * windowSectors_ * kSectorSize)),
      batch_(std::max<std::size_t>(ring_.size() / 2, 1)),
      readUpTo_(first) {}

void WindowReadAhead::FreeWindows::operator()(std::byte* windows) const {
    std::free(windows);
}

WindowReadAhead::~WindowReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    freeChanged_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::size_t WindowReadAhead::freeSlots() const {
    return ring_.size() - ready_ - (handedOut_ ? 1 : 0);
}

std::optional<WindowReadAhead::Window> WindowReadAhead::next() {
    if (!started_) {
        return readFirst();
    }
    std::unique_lock lock(mutex_);
    if (handedOut_) {
        handedOut_ = false;
        if (readerWaiting_ && freeSlots() >= batch_) {
            freeChanged_.notify_one();
        }
    }
    if (ready_ == 0 && !readerDone_) {
        // Once the examination has caught up, it waits for a whole batch, but only while the
        // reading keeps up: a slow or stalled read does not hold back the examination of the
        // windows read before it.
        const auto enough = [this] { return ready_ >= examinerNeeds_ || readerDone_; };
        examinerNeeds_ = batch_;
        if (!readyChanged_.wait_for(lock, kLongestLag, enough) && ready_ == 0) {
            examinerNeeds_ = 1;
            readyChanged_.wait(lock, enough);
        }
        examinerNeeds_ = 0;
    }
    if (ready_ == 0) {
        return std::nullopt;
    }
    Slot& slot = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --ready_;
    handedOut_ = true;
    if (std::exception_ptr failure = std::exchange(slot.failure, nullptr)) {
        std::rethrow_exception(failure);
    }
    return std::move(slot.window);
}

std::optional<WindowReadAhead::Window> WindowReadAhead::readFirst() {
    // Read here, before the reading thread starts: a search stopped at once has examined its
    // first window, as it would without a read-ahead, however busy the processors are.
    started_ = true;
    if (readUpTo_ >= end_) {
        readerDone_ = true;
        return std::nullopt;
    }
    Slot& slot = ring_[0];
    const auto count = nextCount();
    const bool stops = fill(slot, readUpTo_, count);
    readUpTo_ += count;
    readerDone_ = stops || readUpTo_ >= end_;
    head_ = 1 % ring_.size();
    handedOut_ = true;
    if (!readerDone_) {
        thread_ = std::thread([this] { run(); });
    }
    if (std::exception_ptr failure = std::exchange(slot.failure, nullptr)) {
        std::rethrow_exception(failure);
    }
    return std::move(slot.window);
}

std::uint32_t WindowReadAhead::nextCount() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(windowSectors_, end_ - readUpTo_));
}

bool WindowReadAhead::fill(Slot& slot, std::uint64_t from, std::uint32_t count) {
    const std::size_t bytes = std::size_t{count} * kSectorSize;
    try {
        const std::size_t windowBytes = std::size_t{windowSectors_} * kSectorSize;
        std::byte* const window =
            windows_.get() + static_cast<std::size_t>(&slot - ring_.data()) * windowBytes;
        slot.window = Window{from, {window, bytes}, {}};
        readRun(turns_, from, count, {window, bytes}, slot.window.unreadable);
        return slot.window.unreadable.stoppedAnsweringAt().has_value();
    } catch (...) {
        slot.failure = std::current_exception();
        return true;
    }
}

void WindowReadAhead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (freeSlots() == 0 && !ending_) {
            readerWaiting_ = true;
            freeChanged_.wait(lock, [this] { return ending_ || freeSlots() >= batch_; });
            readerWaiting_ = false;
        }
        if (ending_) {
            return;
        }
        Slot& slot = ring_[(head_ + ready_) % ring_.size()];
        const std::uint64_t from = readUpTo_;
        const std::uint32_t count = nextCount();
        readUpTo_ += count;
        lock.unlock();
        const bool stops = fill(slot, from, count);
        lock.lock();
        ++ready_;
        readerDone_ = stops || readUpTo_ >= end_;
        if (examinerNeeds_ != 0 && (ready_ >= examinerNeeds_ || readerDone_)) {
            readyChanged_.notify_one();
        }
        if (readerDone_) {
            return;
        }
    }
}

}  // namespace qvx
