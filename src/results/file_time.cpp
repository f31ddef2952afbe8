/*
 * Turns the stored time fields of FAT entries and NTFS records into system clock points, giving
 * nothing for values that cannot name a valid moment. Both functions are pure and keep no state.
 */
#include "results/file_time.h"

#include <ctime>

namespace qvx {

std::optional<std::chrono::system_clock::time_point> fatModificationTime(std::uint16_t date,
                                                                         std::uint16_t time) {
    std::tm local{};
    // FAT packs the year since 1980 in bits 9 to 15, the month in 5 to 8 and the day in 0 to 4;
    // tm_year counts from 1900, hence +80.
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    // -1 lets mktime decide whether daylight saving applies.
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59) {
        return std::nullopt;
    }
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

std::optional<std::chrono::system_clock::time_point> ntfsModificationTime(std::uint64_t fileTime) {
    // Refusing the top bit keeps the cast to int64_t below non-negative.
    if (fileTime > kLargestFileTime) {
        return std::nullopt;
    }
    const auto sinceEpoch =
        static_cast<std::int64_t>(fileTime) - static_cast<std::int64_t>(kFileTimeAtUnixEpoch);
    const std::chrono::duration<std::int64_t, std::ratio<1, kFileTimeStepsPerSecond>> steps(
        sinceEpoch);
    // A system clock counts in nanoseconds from 1970 in 64 bits: about 292 years either way.
    constexpr auto kReach = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::duration::max());
    if (std::chrono::abs(steps) >= kReach) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(steps));
}

}  // namespace qvx
