// The test-side view of the recording stand-in for libdisk32.so.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// One call of ReadDisk32 as the library received it.
struct FakeDisk32Call {
    std::uint32_t drive;
    std::uint32_t second;
    std::uint32_t third;
    std::uint32_t fourth;
    std::uint32_t count;
    void* buffer;
    std::uint32_t lbaLow;
    std::uint32_t eighth;
};

// What ReadDisk32 returns for a run it could read.
inline constexpr std::int32_t kFakeDisk32Success = 0x5A;

using FakeDisk32ResetFunction = void (*)();
using FakeDisk32FailSectorFunction = void (*)(std::uint32_t lba);
using FakeDisk32CallCountFunction = std::size_t (*)();
using FakeDisk32CallFunction = FakeDisk32Call (*)(std::size_t index);
using FakeDisk32MostCallsAtOnceFunction = int (*)();
}
