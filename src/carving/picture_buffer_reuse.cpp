/*
 * Counts live PictureBufferReuse scopes under a mutex: the first scope to open raises the mmap and
 * trim thresholds, and the last to close restores the library defaults and trims the heap.
 */
#include "carving/picture_buffer_reuse.h"

#include <malloc.h>

#include <limits>
#include <mutex>

namespace qvx {

namespace {

constexpr int kHeapBlocksUpTo = 32 << 20;
constexpr int kNeverTrim = std::numeric_limits<int>::max();
// The C library's own starting values (its dynamic raising of them is not restored).
constexpr int kDefaultMmapThreshold = 128 << 10;
constexpr int kDefaultTrimThreshold = 128 << 10;

std::mutex scopesMutex;
int scopes = 0;

}  // namespace

PictureBufferReuse::PictureBufferReuse() {
    const std::lock_guard lock(scopesMutex);
    // Only the zero-to-one step sets the thresholds, so nested or concurrent scopes do not apply
    // them again.
    if (scopes++ == 0) {
        ::mallopt(M_MMAP_THRESHOLD, kHeapBlocksUpTo);
        ::mallopt(M_TRIM_THRESHOLD, kNeverTrim);
    }
}

PictureBufferReuse::~PictureBufferReuse() {
    const std::lock_guard lock(scopesMutex);
    if (--scopes == 0) {
        ::mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
        ::mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
        ::malloc_trim(0);
    }
}

void shareOneHeapBetweenThreads() {
    ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace qvx
