/*
 * Tests compareListCells, the comparison used to sort list cells, readDateTimeCell, and the
 * CColoredListCtrl control that sorts with them. Each comparison case is run in both argument
 * orders and the second result must be the negated first, so a case expecting 0 must compare equal
 * both ways. Dates are built through the system locale, so the cases hold under whatever locale
 * the test machine uses. The control tests drive a shown widget: header clicks are real QTest
 * mouse events on the header viewport, and stripe colours are read from a grabbed image of the
 * list's viewport.
 */
#include "controls/colored_list_ctrl.h"
#include "controls/list_cell_comparison.h"

#include "widget_helpers.h"

#include <QDateTime>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace qvx {
namespace {

using testing::grabWidget;

// Reduces any comparison result to -1, 0 or 1, so the cases need not know the size of the value
// compareListCells returns; each bool converts to 0 or 1, e.g. 7 gives 1 - 0 = 1 and -4 gives 0 -
// 1 = -1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(ListCellComparison, NumbersDatesAndText) {
    const QLocale locale = QLocale::system();
    const QDateTime early{QDate(2003, 2, 3), QTime(8, 30)};
    const QDateTime late{QDate(2004, 1, 12), QTime(7, 15)};
    // Both lambdas format through the same locale that compareListCells is given, so the date
    // cases test reading back the user's own formats rather than one fixed layout.
    const auto shortDate = [&](const QDateTime& when) {
        return locale.toString(when.date(), QLocale::ShortFormat);
    };
    const auto longDateTime = [&](const QDateTime& when) {
        return locale.toString(when, QLocale::LongFormat);
    };
    struct Case {
        QString a, b;
        int expected;
    };
    const Case cases[] = {
        // Hexadecimal readings: decimal counts keep their order up to eight digits.
        {"9", "10", -1},
        {"10", "100", -1},
        {"99999999", "100000000", -1},
        {"123456789", "987654321", 0},  // nine digits: both too large, so equal
        {"ff", "100", -1},
        {"0x1F", "20", -1},
        // Decimal numbers, with or without a percent sign.
        {"1.25", "1.5", -1},
        {"7%", "50%", -1},
        {"5%", "5", 0},
        {"-1.5", "2", -1},
        {"2.5", "10", -1},
        // Dates and times: the user's formats and the file list's own.
        {shortDate(late), shortDate(early), 1},
        {longDateTime(early), longDateTime(late), -1},
        {"12-JAN-2004", "3-feb-2003", 1},
        {"9:5:3", "09:10", -1},
        // Everything else, and any mix, byte by byte.
        {"10", "apple", -1},
        {"9", "apple", -1},
        {"Zed", "apple", -1},
        {"", "5", -1},
        {"00-ERR-1980", "07-MAR-2009", -1},
        {"same", "same", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a + " vs " + c.b).toStdString());
        // The reversed call below negates the expectation; for the "same" and nine-digit cases
        // that means 0 must come back in both orders.
        EXPECT_EQ(sign(compareListCells(c.a, c.b, locale)), c.expected);
        EXPECT_EQ(sign(compareListCells(c.b, c.a, locale)), -c.expected);
    }
}

TEST(ListCellComparison, ReadsDatesInTheUsersFormatsAndTheListsOwn) {
    const QLocale locale = QLocale::system();
    const QDateTime when{QDate(2009, 3, 7), QTime(9, 5, 3)};
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        // Both the short and the long form of the locale must read back, each for a date alone, a
        // time alone and both together.
        SCOPED_TRACE(format);
        const auto read = [&](const QString& text) {
            SCOPED_TRACE(text.toStdString());
            const auto value = readDateTimeCell(text, locale);
            EXPECT_TRUE(value.has_value());
            // value_or(0) lets the ordering checks below still run after a failed read; the
            // EXPECT_TRUE above has already reported the failure.
            return value.value_or(0);
        };
        const std::int64_t date = read(locale.toString(when.date(), format));
        const std::int64_t time = read(locale.toString(when.time(), format));
        const std::int64_t both = read(locale.toString(when, format));
        EXPECT_GT(both, date);
        EXPECT_GT(date, time) << "a time alone falls on the first day";
    }
    // The day-month-year form accepts a day with or without a leading zero and the month in either
    // case, giving the same value.
    EXPECT_EQ(readDateTimeCell("07-MAR-2009", locale), readDateTimeCell("7-mar-2009", locale));
    EXPECT_TRUE(readDateTimeCell("9:5:3", locale).has_value());
    // Each text must be rejected: empty, not a date, a day past the end of February 2009, a month
    // abbreviation that is not a month, and an hour past 23.
    for (const char* text : {"", "apple", "31-FEB-2009", "07-ERR-2009", "25:00"}) {
        EXPECT_FALSE(readDateTimeCell(text, locale).has_value()) << text;
    }
}

// The model takes ownership of the items appended to it; the caller keeps the returned model alive
// for as long as any list shows it.
std::unique_ptr<QStandardItemModel> modelOf(const std::vector<QStringList>& rows) {
    auto model = std::make_unique<QStandardItemModel>();
    for (const QStringList& cells : rows) {
        QList<QStandardItem*> items;
        for (const QString& cell : cells) {
            items.append(new QStandardItem(cell));
        }
        model->appendRow(items);
    }
    return model;
}

// Reads through the control's own model, which is the sorted order the user sees, not the row
// order of the source model.
QStringList column(const CColoredListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        texts.append(list.model()->index(row, column).data().toString());
    }
    return texts;
}

void clickHeader(CColoredListCtrl& list, int section) {
    QHeaderView* header = list.header();
    // Aims at the middle of the section as currently laid out, so the click lands on the intended
    // section whatever the column widths are.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST(ColoredListCtrl, HeaderClicksSortAscendingThenDescending) {
    auto model = modelOf({{"10", "beta"}, {"9", "Alpha"}, {"100", "gamma"}});
    CColoredListCtrl list;
    list.setSourceModel(model.get());
    list.resize(400, 200);
    list.show();
    QSignalSpy sorted(&list, &CColoredListCtrl::sorted);

    struct Step {
        int section;
        QStringList expected;
        bool ascending;
    };
    // A second click on the same column flips the direction, while a click on another column
    // starts ascending; returning to column 0 after column 1 therefore gives ascending again. The
    // numbers sort as 9, 10, 100, not as text.
    const Step steps[] = {
        {0, {"9", "10", "100"}, true}, {0, {"100", "10", "9"}, false},
        {0, {"9", "10", "100"}, true}, {1, {"Alpha", "beta", "gamma"}, true},
        {0, {"9", "10", "100"}, true},
    };
    for (const Step& step : steps) {
        clickHeader(list, step.section);
        EXPECT_EQ(column(list, step.section), step.expected);
        ASSERT_FALSE(sorted.isEmpty());
        // takeLast removes the emission it returns, so each step checks only the signal of its own
        // click.
        const QList<QVariant> emitted = sorted.takeLast();
        EXPECT_EQ(emitted.at(0).toInt(), step.section);
        EXPECT_EQ(emitted.at(1).toBool(), step.ascending);
    }
    // The view's first row maps back to the model's row of "9".
    EXPECT_EQ(list.mapToSource(list.model()->index(0, 0)).row(), 1);
}

TEST(ColoredListCtrl, RowsAndTheSpaceBelowThemAreStriped) {
    auto model = modelOf({{"a"}, {"b"}, {"c"}});
    CColoredListCtrl list;
    list.setSourceModel(model.get());
    list.resize(300, 300);
    list.show();

    const QImage image = grabWidget(*list.viewport());
    const QRect first = list.visualRect(list.model()->index(0, 0));
    const int rowHeight = first.height();
    // Sampling near the right edge avoids the cell text, so the pixel shows only the row
    // background.
    const int x = list.viewport()->width() - 5;  // beside the text
    for (int row = 0; row < 6; ++row) {          // three rows, then three empty stripes
        const int y = first.top() + row * rowHeight + rowHeight / 2;
        // Stripes keep alternating below the last row: row 3, the first empty stripe, is odd, and
        // row 4 is even again.
        const QRgb expected =
            row % 2 == 0 ? CColoredListCtrl::kEvenRowColor : CColoredListCtrl::kOddRowColor;
        EXPECT_EQ(image.pixel(x, y), expected) << "row " << row;
    }
}

}  // namespace
}  // namespace qvx
