/*
 * Turns a cell's text into a ListCellKey that holds every reading at once: hexadecimal, decimal,
 * date or time, and the raw UTF-8 bytes. compareListCellKeys then only has to pick the first
 * reading both keys have. Dates and times try the file list's fixed forms before the locale's
 * formats, and every result is counted in milliseconds from one day, so dates, times and
 * date-times all compare on one scale.
 */
#include "controls/list_cell_comparison.h"

#include "controls/list_cell_numbers.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <array>

namespace qvx {

namespace {

// 86,400,000 milliseconds in a day.
constexpr std::int64_t kMillisecondsPerDay = 24LL * 60 * 60 * 1000;
// The day a time without a date falls on: 30 December 1899.
const QDate kDayZero{1899, 12, 30};

// For example, 31 December 1899 at 06:00 is one day after day zero: 86,400,000 + 21,600,000 =
// 108,000,000. Dates before day zero give negative moments.
std::int64_t moment(const QDate& date, const QTime& time) {
    return (date.toJulianDay() - kDayZero.toJulianDay()) * kMillisecondsPerDay +
           time.msecsSinceStartOfDay();
}

std::optional<std::int64_t> readListForms(const QString& text) {
    static const QRegularExpression date{
        QStringLiteral(R"(^\s*(\d{1,2})-([A-Za-z]{3})-(\d{4})\s*$)")};
    static const QRegularExpression time{
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)")};
    static const std::array<QString, 12> months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // A text shaped like the date form but with an unknown month or an impossible day, such as
    // "31-FEB-2009", returns here without trying the time pattern; readDateTimeCell then tries the
    // locale's formats.
    if (const auto match = date.match(text); match.hasMatch()) {
        const QString month = match.captured(2).toUpper();
        for (std::size_t i = 0; i < months.size(); ++i) {
            if (months[i] == month) {
                const QDate day{match.captured(3).toInt(), static_cast<int>(i) + 1,
                                match.captured(1).toInt()};
                if (day.isValid()) {
                    return moment(day, QTime{0, 0});
                }
            }
        }
        return std::nullopt;
    }
    if (const auto match = time.match(text); match.hasMatch()) {
        // A missing seconds group captures nothing, which toInt reads as 0, so "9:5" is 09:05:00;
        // an hour such as 25 makes the time invalid.
        const QTime clock{match.captured(1).toInt(), match.captured(2).toInt(),
                          match.captured(3).toInt()};
        if (clock.isValid()) {
            return moment(kDayZero, clock);
        }
    }
    return std::nullopt;
}

// The short formats are tried before the long ones, and within each format a date-time, then a
// date, then a time; the first valid reading wins.
std::optional<std::int64_t> readLocaleForms(const QString& text, const QLocale& locale) {
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (const QDateTime both = locale.toDateTime(text, format); both.isValid()) {
            return moment(both.date(), both.time());
        }
        if (const QDate date = locale.toDate(text, format); date.isValid()) {
            return moment(date, QTime{0, 0});
        }
        if (const QTime time = locale.toTime(text, format); time.isValid()) {
            return moment(kDayZero, time);
        }
        // A time whose format names the time zone is read only as part of a date and time.
        const QDateTime onDayZero =
            locale.toDateTime(QStringLiteral("1899-12-30 ") + text,
                              QStringLiteral("yyyy-MM-dd ") + locale.timeFormat(format));
        // Only the time of this parse is kept; it is placed on day zero like any other lone time.
        if (onDayZero.isValid()) {
            return moment(kDayZero, onDayZero.time());
        }
    }
    return std::nullopt;
}

// Uses only operator<, so the same template serves numbers and std::string.
template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Empty or all-blank text is never a date, so such cells fall back to comparing bytes.
std::optional<std::int64_t> readDateTimeCell(const QString& text, const QLocale& locale) {
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (auto listForm = readListForms(text)) {
        return listForm;
    }
    return readLocaleForms(text, locale);
}

// A cell may hold several readings: "10" is hexadecimal 16 and decimal 10, and with hex tried
// first, "10" against "9" compares 16 with 9.
ListCellKey makeListCellKey(const QString& text, const QLocale& locale) {
    ListCellKey key;
    key.bytes = text.toStdString();
    key.hex = readHexCell(key.bytes);
    key.number = readNumberCell(key.bytes);
    key.dateTime = readDateTimeCell(text, locale);
    return key;
}

// Readings are compared only when both cells have them: "1.5" against "10" has no hex reading on
// both sides, so it compares 1.5 with 10; "A" against "1.5" shares no reading and falls back to
// bytes, where "1" sorts before "A".
int compareListCellKeys(const ListCellKey& a, const ListCellKey& b) {
    if (a.hex && b.hex) {
        return threeWay(*a.hex, *b.hex);
    }
    if (a.number && b.number) {
        return threeWay(*a.number, *b.number);
    }
    if (a.dateTime && b.dateTime) {
        return threeWay(*a.dateTime, *b.dateTime);
    }
    // std::string compares as unsigned bytes.
    return threeWay(a.bytes, b.bytes);
}

// Builds both keys on every call; a sort that reuses the same cells should make their keys once.
int compareListCells(const QString& a, const QString& b, const QLocale& locale) {
    return compareListCellKeys(makeListCellKey(a, locale), makeListCellKey(b, locale));
}

}  // namespace qvx
