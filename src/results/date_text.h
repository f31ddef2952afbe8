// The Date and Time texts of the file list: FAT words, NTFS file times and the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// "JAN" to "DEC" for months 1 to 12; "ERR" for 0 or anything above 12.
std::string_view monthName(unsigned month);

// A FAT date word as day-month-year with a two-digit day: 07-MAR-2009; a word of 0 gives
// 00-ERR-1980.
std::string fatDateText(std::uint16_t date);
// A FAT time word as two-digit hours and minutes, 09:05; the seconds are not shown.
std::string fatTimeText(std::uint16_t time);

// A calendar date and time, broken into its fields (month 1 to 12).
struct CalendarTime {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

// An NTFS file time (100-nanosecond steps since 1 January 1601, UTC) as it is stored, with no
// time-zone conversion; nothing when it lies beyond the largest time NTFS tools accept
// (the top bit set).
bool ntfsCalendarTime(std::uint64_t fileTime, CalendarTime& out);
// 1-MAR-2009: the day without a leading zero. "ERR" for a time beyond range.
std::string ntfsDateText(std::uint64_t fileTime);
// 9:5:3: hours, minutes and seconds without leading zeros. "ERR" for a time beyond range.
std::string ntfsTimeText(std::uint64_t fileTime);

// The local calendar time at `when`.
CalendarTime localCalendarTime(std::chrono::system_clock::time_point when);
// What the catch-all folder shows: today's date as 07-MAR-2009 and the time as 09:05 (24-hour).
std::string clockDateText(const CalendarTime& now);
std::string clockTimeText(const CalendarTime& now);

}  // namespace qvx
