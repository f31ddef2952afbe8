/*
 * Formats FAT date and time words, NTFS file times and the local clock as file-list texts. An NTFS
 * time is split into whole days and seconds of the day, and the days are turned into a date by
 * civilFromDays. Every month name comes from monthName.
 */
#include "results/date_text.h"

#include <array>
#include <ctime>

#include <fmt/format.h>

#include "results/file_time.h"

namespace qvx {
namespace {

// monthName returns the thirteenth entry for a month outside 1 to 12, and the NTFS texts return it
// for a time out of range.
constexpr std::array<std::string_view, 13> kMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                                   "AUG", "SEP", "OCT", "NOV", "DEC", "ERR"};

constexpr std::int64_t kDaysFrom1601To1970 = 134'774;

// The civil date of a day counted from 1 January 1970 (proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, CalendarTime& out) {
    // Years are counted from March, so the leap day falls last. era is the 400-year cycle of
    // 146,097 days, rounded down for negative days. Day 0 (1 January 1970) gives era 4, dayOfEra
    // 135,080, yearOfEra 369, dayOfYear 306 and shiftedMonth 10, hence day 1, month 1 and year 369
    // + 1600 + 1 = 1970.
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<std::uint64_t>(days - era * 146'097);
    const std::uint64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    out.day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    out.month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    out.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 +
                                (out.month <= 2 ? 1 : 0));
}

}  // namespace

std::string_view monthName(unsigned month) {
    return month >= 1 && month <= 12 ? kMonths[month - 1] : kMonths.back();
}

std::string fatDateText(std::uint16_t date) {
    // Bits 0-4 hold the day, 5-8 the month and 9-15 the years since 1980. A bad day or year is
    // printed as it is; only a bad month becomes ERR.
    const unsigned day = date & 0x1Fu;
    const unsigned month = (date >> 5) & 0x0Fu;
    const unsigned year = (date >> 9) + 1980u;
    return fmt::format("{:02}-{}-{}", day, monthName(month), year);
}

std::string fatTimeText(std::uint16_t time) {
    // Hours come from bits 11-15 and minutes from bits 5-10; bits 0-4 are not used.
    return fmt::format("{:02}:{:02}", time >> 11, (time >> 5) & 0x3Fu);
}

bool ntfsCalendarTime(std::uint64_t fileTime, CalendarTime& out) {
    if (fileTime > kLargestFileTime) {
        return false;
    }
    // Integer division drops the sub-second steps. The days are counted from 1601 and are moved to
    // 1970 before civilFromDays.
    const std::uint64_t seconds = fileTime / kFileTimeStepsPerSecond;
    const auto days = static_cast<std::int64_t>(seconds / 86'400);
    const std::uint64_t secondOfDay = seconds % 86'400;
    civilFromDays(days - kDaysFrom1601To1970, out);
    out.hour = static_cast<unsigned>(secondOfDay / 3600);
    out.minute = static_cast<unsigned>(secondOfDay / 60 % 60);
    out.second = static_cast<unsigned>(secondOfDay % 60);
    return true;
}

std::string ntfsDateText(std::uint64_t fileTime) {
    CalendarTime at;
    if (!ntfsCalendarTime(fileTime, at)) {
        return std::string(monthName(0));
    }
    return fmt::format("{}-{}-{}", at.day, monthName(at.month), at.year);
}

std::string ntfsTimeText(std::uint64_t fileTime) {
    CalendarTime at;
    if (!ntfsCalendarTime(fileTime, at)) {
        return std::string(monthName(0));
    }
    return fmt::format("{}:{}:{}", at.hour, at.minute, at.second);
}

CalendarTime localCalendarTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    CalendarTime out;
    out.year = local.tm_year + 1900;
    out.month = static_cast<unsigned>(local.tm_mon + 1);
    out.day = static_cast<unsigned>(local.tm_mday);
    out.hour = static_cast<unsigned>(local.tm_hour);
    out.minute = static_cast<unsigned>(local.tm_min);
    out.second = static_cast<unsigned>(local.tm_sec);
    return out;
}

std::string clockDateText(const CalendarTime& now) {
    return fmt::format("{:02}-{}-{:04}", now.day, monthName(now.month), now.year);
}

std::string clockTimeText(const CalendarTime& now) {
    return fmt::format("{:02}:{:02}", now.hour, now.minute);
}

}  // namespace qvx
