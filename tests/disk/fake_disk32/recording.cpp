// A libdisk32.so that reads a made-up disk: every sector starts with its 32-bit LBA (little
// endian) followed by the drive number, and sectors marked as failing cannot be read. Each
// call is recorded for the test to inspect.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "fake_disk32.h"

namespace {

std::mutex mutex;
std::vector<FakeDisk32Call> calls;
std::set<std::uint32_t> failing;
// Calls under way now, and the most there ever were at once.
std::atomic<int> inside{0};
std::atomic<int> mostAtOnce{0};

constexpr std::size_t kSector = 512;

void fillSector(unsigned char* sector, std::uint32_t lba, std::uint32_t drive) {
    std::memset(sector, 0, kSector);
    for (std::size_t i = 0; i < 4; ++i) {
        sector[i] = static_cast<unsigned char>(lba >> (8 * i));
    }
    sector[4] = static_cast<unsigned char>(drive);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t ReadDisk32(
    std::uint32_t drive, std::uint32_t second, std::uint32_t third, std::uint32_t fourth,
    std::uint32_t count, void* buffer, std::uint32_t lbaLow, std::uint32_t eighth) {
    // A library written for one caller at a time: a second call arriving meanwhile is noted
    // (the pause gives it the time to arrive).
    const int now = ++inside;
    int most = mostAtOnce.load();
    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    --inside;
    std::lock_guard lock(mutex);
    calls.push_back({drive, second, third, fourth, count, buffer, lbaLow, eighth});
    auto* out = static_cast<unsigned char*>(buffer);
    bool whole = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned char* sector = out + std::size_t{i} * kSector;
        if (failing.count(lbaLow + i) != 0) {
            std::memset(sector, 0xBD, kSector);  // what a failed transfer may leave behind
            whole = false;
        } else {
            fillSector(sector, lbaLow + i, drive);
        }
    }
    return whole ? kFakeDisk32Success : 0;
}

__attribute__((visibility("default"))) void fakeDisk32Reset() {
    std::lock_guard lock(mutex);
    calls.clear();
    failing.clear();
    mostAtOnce = 0;
}

__attribute__((visibility("default"))) int fakeDisk32MostCallsAtOnce() {
    return mostAtOnce.load();
}

__attribute__((visibility("default"))) void fakeDisk32FailSector(std::uint32_t lba) {
    std::lock_guard lock(mutex);
    failing.insert(lba);
}

__attribute__((visibility("default"))) std::size_t fakeDisk32CallCount() {
    std::lock_guard lock(mutex);
    return calls.size();
}

__attribute__((visibility("default"))) FakeDisk32Call fakeDisk32Call(std::size_t index) {
    std::lock_guard lock(mutex);
    return index < calls.size() ? calls[index] : FakeDisk32Call{};
}
}
