// A libdisk32.so that reads a made-up disk: every sector starts with its 32-bit LBA (little
// endian) followed by the drive number, and sectors marked as failing cannot be read. Each
// call is recorded for the test to inspect.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "fake_disk32.h"

namespace {

std::mutex mutex;
std::vector<FakeDisk32Call> calls;
std::set<std::uint32_t> failing;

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
