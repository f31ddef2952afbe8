// The times that FAT entries and NTFS records store, as points in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace qvx {

// NTFS file times count 100-nanosecond steps from 1 January 1601 (UTC); tools refuse those
// with the top bit set.
inline constexpr std::uint64_t kFileTimeStepsPerSecond = 10'000'000;
inline constexpr std::uint64_t kFileTimeAtUnixEpoch = 116'444'736'000'000'000ull;
inline constexpr std::uint64_t kLargestFileTime = 0x7FFF'FFFF'FFFF'FFFFull;

// The time a FAT entry's date and time words name, read as local time (FAT keeps no time
// zone), or nothing for a month, day, hour, minute or second out of range.
std::optional<std::chrono::system_clock::time_point> fatModificationTime(std::uint16_t date,
                                                                         std::uint16_t time);
// The time an NTFS file time names, or nothing for one beyond range.
std::optional<std::chrono::system_clock::time_point> ntfsModificationTime(std::uint64_t fileTime);

}  // namespace qvx
