/*
 * Reads each window either on a thread of the reader's own, one window ahead, or inline in wait()
 * when the source is not worth reading ahead. start() records the request and, with a thread,
 * hands it over through requested_. wait() takes it back through done_ and rethrows what the read
 * threw. A start() is followed by its wait() before the next start().
 */
#include "carving/window_reader.h"

#include <cstring>
#include <utility>

namespace qvx {

WindowReader::WindowReader(SectorSource& source) : source_(source) {
    if (source_.worthReadingAhead()) {
        thread_ = std::jthread([this] { readAhead(); });
    }
}

WindowReader::~WindowReader() {
    if (!thread_.joinable()) {
        return;
    }
    // A request handed to the thread is waited for before quitting, so the thread never writes
    // into a window the caller has already freed.
    if (pending_) {
        done_.acquire();
    }
    quit_ = true;
    requested_.release();
}

void WindowReader::start(std::uint64_t lba, std::span<std::byte> window) {
    lba_ = lba;
    window_ = window;
    pending_ = true;
    if (thread_.joinable()) {
        requested_.release();
    }
}

void WindowReader::wait() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    if (thread_.joinable()) {
        done_.acquire();
    } else {
        read();
    }
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void WindowReader::read() {
    try {
        // Zeroing first leaves zeros in sectors the source could not read, not the previous
        // window's bytes.
        std::memset(window_.data(), 0, window_.size());
        (void)source_.readSectors(lba_, static_cast<std::uint32_t>(window_.size() / kSectorSize),
                                  window_);
    } catch (...) {
        // Kept rather than thrown: on the reader's thread it would end the program, so wait()
        // rethrows it on the pass's thread.
        failure_ = std::current_exception();
    }
}

void WindowReader::readAhead() {
    for (;;) {
        requested_.acquire();
        if (quit_) {
            return;
        }
        read();
        done_.release();
    }
}

}  // namespace qvx
