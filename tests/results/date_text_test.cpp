/*
 * Checks the text forms of dates and times in the file list: month names, packed FAT date and time
 * words, NTFS file times and the local clock. The FAT words come from the fatDate and fatTime
 * helpers, so each case reads as its day, month, year, hour and minute. A month out of range shows
 * as "ERR" while other damaged fields print as read. NTFS times with the top bit set give "ERR"
 * for both date and time.
 */
#include "results/date_text.h"

#include <gtest/gtest.h>

#include "found_entries.h"

namespace qvx {
namespace {

using test::fatDate;
using test::fatTime;

// Months are 1-based; zero, values past twelve and a value near the unsigned limit all give "ERR".
TEST(MonthName, TwelveMonthsThenErr) {
    EXPECT_EQ(monthName(1), "JAN");
    EXPECT_EQ(monthName(3), "MAR");
    EXPECT_EQ(monthName(12), "DEC");
    for (const unsigned bad : {0u, 13u, 15u, 4'000'000'000u}) {
        EXPECT_EQ(monthName(bad), "ERR") << bad;
    }
}

TEST(FatDateAndTimeText, WordsAsTheListShowsThem) {
    struct Case {
        std::uint16_t date;
        std::uint16_t time;
        const char* dateText;
        const char* timeText;
    };
    // A zero date word has day 0, month 0 and year offset 0, hence "00-ERR-1980". 2107 is 1980
    // plus 127, the most the seven-bit year field holds. 0xFFFF as a time word has every bit set,
    // giving hour 31 and minute 63.
    const Case cases[] = {
        {fatDate(7, 3, 2009), fatTime(9, 5, 29), "07-MAR-2009", "09:05"},  // seconds not shown
        {0, 0, "00-ERR-1980", "00:00"},
        {fatDate(31, 12, 2107), fatTime(23, 59, 0), "31-DEC-2107", "23:59"},
        {fatDate(1, 13, 1999), fatTime(0, 1, 0), "01-ERR-1999", "00:01"},
        {fatDate(15, 15, 2000), 0xFFFF, "15-ERR-2000", "31:63"},  // damaged words shown as read
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatDateText(c.date), c.dateText) << c.date;
        EXPECT_EQ(fatTimeText(c.time), c.timeText) << c.time;
    }
}

TEST(NtfsDateAndTimeText, FileTimesAsStoredWithoutLeadingZeros) {
    struct Case {
        std::uint64_t fileTime;
        const char* dateText;
        const char* timeText;
    };
    // File times count 100-nanosecond ticks from 1 January 1601, so 0 is "1-JAN-1601" and
    // 116,444,736,000,000,000 ticks is the Unix epoch. The text keeps seconds but drops leading
    // zeros, so 09:05:03 shows as "9:5:3".
    const Case cases[] = {
        {128'803'719'030'000'000ull, "1-MAR-2009", "9:5:3"},
        {125'963'423'999'999'999ull, "29-FEB-2000", "23:59:59"},  // a leap day, last tick
        {0, "1-JAN-1601", "0:0:0"},
        {116'444'736'000'000'000ull, "1-JAN-1970", "0:0:0"},
        {0x7FFF'FFFF'FFFF'FFFFull, "14-SEP-30828", "2:48:5"},  // the largest accepted
        {0x8000'0000'0000'0000ull, "ERR", "ERR"},
        {0xFFFF'FFFF'FFFF'FFFFull, "ERR", "ERR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ntfsDateText(c.fileTime), c.dateText) << c.fileTime;
        EXPECT_EQ(ntfsTimeText(c.fileTime), c.timeText) << c.fileTime;
    }
}

TEST(ClockText, TwoDigitDayHourAndMinute) {
    // CalendarTime is braced as year, month, day, hour, minute, second; the texts pad the day,
    // hour and minute to two digits and leave out the seconds.
    EXPECT_EQ(clockDateText({2009, 3, 7, 9, 5, 3}), "07-MAR-2009");
    EXPECT_EQ(clockTimeText({2009, 3, 7, 9, 5, 3}), "09:05");
    EXPECT_EQ(clockDateText({2026, 12, 13, 23, 59, 59}), "13-DEC-2026");
    EXPECT_EQ(clockTimeText({2026, 12, 13, 23, 59, 59}), "23:59");
}

TEST(ClockText, LocalTimeOfAKnownInstant) {
    // Built from local fields and back, so the test holds in every time zone.
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 2 is March.
    local.tm_year = 2009 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 9;
    local.tm_min = 5;
    // -1 lets mktime decide whether daylight saving applies on that date, so the instant matches
    // the local fields given.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // mktime read the fields as local time, and localCalendarTime turns that instant back into the
    // same local fields.
    const CalendarTime now = localCalendarTime(when);
    EXPECT_EQ(clockDateText(now), "07-MAR-2009");
    EXPECT_EQ(clockTimeText(now), "09:05");
}

}  // namespace
}  // namespace qvx
