// How a report list orders two cells of the column it sorts by. The first rule that both
// cells satisfy decides:
//   1. both are hexadecimal numbers (readHexCell): by value;
//   2. both are decimal numbers with an optional "%" (readNumberCell): by value;
//   3. both are dates or times (readDateTimeCell): by moment;
//   4. otherwise: the UTF-8 bytes, compared as unsigned bytes.
// Cells are turned into keys once, so a sort reads every cell one time only.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace qvx {

// A date or time written the way the user's locale writes it (its short and long date,
// time and date-time formats) or the way the file list writes it ("07-MAR-2009",
// "7-MAR-2009", "09:05", "9:5:3"; month names in any case). The result counts milliseconds
// from 30 December 1899, the day a time alone is taken to fall on.
std::optional<std::int64_t> readDateTimeCell(const QString& text, const QLocale& locale);

struct ListCellKey {
    std::optional<std::uint32_t> hex;
    std::optional<double> number;
    std::optional<std::int64_t> dateTime;
    std::string bytes;
};

ListCellKey makeListCellKey(const QString& text, const QLocale& locale);

// Negative, zero or positive as a sorts before, with or after b.
int compareListCellKeys(const ListCellKey& a, const ListCellKey& b);

int compareListCells(const QString& a, const QString& b, const QLocale& locale = QLocale::system());

}  // namespace qvx
