/*
 * Tests FileListModel, which shows the rows that folderListing builds from a FolderTree as five
 * text columns with further values under custom roles, and FileListFilter, a proxy that narrows
 * those rows. listedRows builds the fixture every test loads with setRows; sorting is driven by
 * clickHeader on the model itself, with no view, and the results are read back column by column as
 * displayed text. QAbstractItemModelTester in Fatal mode is attached before rows are loaded, so
 * any broken model signal during a reset or a sort stops the test.
 */
#include "controls/file_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <gtest/gtest.h>

#include "results/found_entries.h"

namespace qvx {
namespace {

using test::fatDate;
using test::fatTime;
using test::fileEntry;
using test::folderEntry;

// Takes the entry by value and returns the copy with its FAT-packed date and time words replaced,
// since the fixture helpers only set the name and numbers.
FoundEntry dated(FoundEntry entry, std::uint16_t date, std::uint16_t time) {
    entry.date = date;
    entry.time = time;
    return entry;
}

// A folder listed as the results page lists it: two subfolders, then files whose sizes and
// dates sort differently as text and as numbers.
std::vector<ListRow> listedRows() {
    FolderTree tree;
    tree.add(tree.root(), folderEntry("Zeta", 3, 0));
    tree.add(tree.root(), folderEntry("alpha", 4, 0, true));
    tree.node(tree.root()).files = {
        dated(fileEntry("b.jpg", 10, 100), fatDate(7, 3, 2009), fatTime(9, 5)),
        dated(fileEntry("A.TXT", 11, 9), fatDate(31, 12, 2008), fatTime(23, 59)),
        dated(fileEntry("c.zip", 12, 10), fatDate(1, 1, 2010), fatTime(0, 0)),
    };
    // Both folder rows come out with the date "01-FEB-2003" and time "13:07" in the expectations
    // below, which places them before every file when sorting by date.
    return folderListing(tree, tree.root(), PartitionFileSystem::Fat32, {2026, 12, 13, 3, 0, 0});
}

QStringList column(const FileListModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

TEST(FileListModel, FiveColumnsWithTheirTextsAndTheHiddenValuesAsRoles) {
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(listedRows());

    ASSERT_EQ(model.columnCount(), 5);
    const QStringList headers{"Name", "Type", "Size", "Date", "Time"};
    const QList<int> widths{145, 100, 70, 100, 70};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(FileListModel::headerWidth(c), widths[c]);
    }
    // A section past the last column has no header text and returns an invalid QVariant.
    EXPECT_FALSE(model.headerData(5, Qt::Horizontal).isValid());

    ASSERT_EQ(model.rowCount(), 5);
    // Before any header click the rows keep the fixture's order: the two folders first, then the
    // files as listed, which is why sortColumn reads -1 later.
    EXPECT_EQ(column(model, 0), (QStringList{"Zeta", "alpha", "b.jpg", "A.TXT", "c.zip"}));
    EXPECT_EQ(column(model, 1),
              (QStringList{"FOLDER", "Deleted FOLDER", "Image File", "Text file", "Winzip File"}));
    // Folder rows show a size of 0; file sizes are shown as plain numbers.
    EXPECT_EQ(column(model, 2), (QStringList{"0", "0", "100", "9", "10"}));
    EXPECT_EQ(column(model, 3), (QStringList{"01-FEB-2003", "01-FEB-2003", "07-MAR-2009",
                                             "31-DEC-2008", "01-JAN-2010"}));
    EXPECT_EQ(column(model, 4), (QStringList{"13:07", "13:07", "09:05", "23:59", "00:00"}));

    const QModelIndex alpha = model.index(1, 0);
    EXPECT_TRUE(alpha.data(FileListModel::IsFolderRole).toBool());
    EXPECT_TRUE(alpha.data(FileListModel::DeletedRole).toBool());
    EXPECT_EQ(alpha.data(FileListModel::Hidden1Role).toULongLong(), 4u);
    EXPECT_EQ(alpha.data(FileListModel::Hidden2Role).toULongLong(), 0u);
    EXPECT_EQ(alpha.data(FileListModel::Hidden3Role).toULongLong(), 2u);  // its node
    EXPECT_EQ(alpha.data(FileListModel::FolderNodeRole).toULongLong(), 2u);

    const QModelIndex zip = model.index(4, 0);
    EXPECT_FALSE(zip.data(FileListModel::IsFolderRole).toBool());
    EXPECT_EQ(zip.data(FileListModel::Hidden1Role).toULongLong(), 12u);
    // A file row carries no value under Hidden2Role, while a folder row does.
    EXPECT_FALSE(zip.data(FileListModel::Hidden2Role).isValid());
    // The position of the file within its folder's files list: c.zip is the third, so 2.
    EXPECT_EQ(zip.data(FileListModel::FileIndexRole).toULongLong(), 2u);
    EXPECT_EQ(zip.data(FileListModel::SizeRole).toULongLong(), 10u);
    EXPECT_EQ(model.rowAt(4)->name, "c.zip");
    // rowAt returns nullptr for a row past the end instead of failing, so callers must check it.
    EXPECT_EQ(model.rowAt(5), nullptr);
}

TEST(FileListModel, IconsFromTheNameOnly) {
    FileListModel model;
    std::vector<ListRow> rows = listedRows();
    // A name that is a folder in the working directory must still get a file's icon.
    rows[2].name = ".";
    model.setRows(std::move(rows));
    const auto icon = [&](int row) {
        return model.index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    };
    EXPECT_FALSE(icon(0).isNull());
    EXPECT_FALSE(icon(2).isNull());
    EXPECT_FALSE(icon(4).isNull());
    // Both folders share one icon, and a file's icon differs from it, even for a file named "."
    // set above.
    EXPECT_EQ(icon(0).cacheKey(), icon(1).cacheKey());
    EXPECT_NE(icon(2).cacheKey(), icon(0).cacheKey());
    // Only the Name column carries an icon.
    EXPECT_FALSE(model.index(4, 1).data(Qt::DecorationRole).isValid());
}

TEST(FileListModel, HeaderClicksSortNumbersAsNumbersInTheRememberedDirection) {
    FileListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(listedRows());
    EXPECT_EQ(model.sortColumn(), -1);

    model.clickHeader(FileListModel::SizeColumn);
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);
    // Numeric order puts 9 before 10 before 100; as text "10" and "100" would sort before "9".
    EXPECT_EQ(column(model, 2), (QStringList{"0", "0", "9", "10", "100"}));
    EXPECT_EQ(column(model, 0)[0], "Zeta");  // ties keep their order

    model.clickHeader(FileListModel::SizeColumn);
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(column(model, 2), (QStringList{"100", "10", "9", "0", "0"}));

    // A third click goes back to ascending: the direction toggles between two states and never
    // returns to the unsorted order.
    model.clickHeader(FileListModel::SizeColumn);
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);

    model.clickHeader(FileListModel::DateColumn);
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);
    // Ascending by date: the folders' 2003, then A.TXT in 2008, b.jpg in 2009 and c.zip in 2010.
    EXPECT_EQ(column(model, 0), (QStringList{"Zeta", "alpha", "A.TXT", "b.jpg", "c.zip"}));

    model.clickHeader(FileListModel::TimeColumn);
    // Switching to another column starts ascending again, whatever direction the previous column
    // had.
    EXPECT_EQ(column(model, 4), (QStringList{"00:00", "09:05", "13:07", "13:07", "23:59"}));

    model.clickHeader(FileListModel::NameColumn);
    // Name order ignores letter case: "A.TXT" sorts before "alpha", and "Zeta" comes last, with
    // folders and files mixed.
    EXPECT_EQ(column(model, 0), (QStringList{"A.TXT", "alpha", "b.jpg", "c.zip", "Zeta"}));
    model.clickHeader(FileListModel::TypeColumn);
    EXPECT_EQ(column(model, 1),
              (QStringList{"Deleted FOLDER", "FOLDER", "Image File", "Text file", "Winzip File"}));

    // The next folder shown comes in the same order.
    model.clickHeader(FileListModel::SizeColumn);
    model.clickHeader(FileListModel::SizeColumn);
    model.setRows(listedRows());
    EXPECT_EQ(column(model, 2), (QStringList{"100", "10", "9", "0", "0"}));
}

// Takes any QAbstractItemModel so the same reader works on the filter proxy as on the list model.
QStringList names(const QAbstractItemModel& model) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, FileListModel::NameColumn).data().toString();
    }
    return texts;
}

TEST(FileListFilter, ByNameTypeAndDeletedMarkFollowingTheListsOrder) {
    FileListModel list;
    FileListFilter filter;
    filter.setSourceModel(&list);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setRows(listedRows());
    EXPECT_EQ(names(filter), (QStringList{"Zeta", "alpha", "b.jpg", "A.TXT", "c.zip"}));

    filter.setNameText("A");
    // The name text matches anywhere in the name, in either case: "Zeta", "alpha" and "A.TXT"
    // contain an a, while "b.jpg" and "c.zip" do not.
    EXPECT_EQ(names(filter), (QStringList{"Zeta", "alpha", "A.TXT"}));
    filter.setDeletedOnly(true);
    // The deleted mark combines with the name text; alpha is the only deleted row whose name
    // matches.
    EXPECT_EQ(names(filter), QStringList{"alpha"});
    filter.setDeletedOnly(false);
    filter.setNameText("");
    filter.setTypeText("Image File");
    EXPECT_EQ(names(filter), QStringList{"b.jpg"});
    filter.setTypeText("Image");  // the whole text, not a part of it
    EXPECT_TRUE(names(filter).isEmpty());
    filter.setTypeText("");

    filter.setNameText(".");
    list.clickHeader(FileListModel::NameColumn);
    // Only the files contain a dot; the filter then follows each new sort of the source model,
    // ascending and then descending.
    EXPECT_EQ(names(filter), (QStringList{"A.TXT", "b.jpg", "c.zip"}));
    list.clickHeader(FileListModel::NameColumn);
    EXPECT_EQ(names(filter), (QStringList{"c.zip", "b.jpg", "A.TXT"}));
    list.clear();
    // Clearing the source model leaves the filter with no rows.
    EXPECT_EQ(filter.rowCount(), 0);
}

TEST(FileListModel, ASelectedRowStaysSelectedThroughASort) {
    FileListModel model;
    model.setRows(listedRows());
    QTreeView view;
    view.setModel(&model);
    view.setCurrentIndex(model.index(3, 0));              // A.TXT
    // A persistent index follows its cell through the sort, so it still points at c.zip's size in
    // column 2.
    const QPersistentModelIndex held(model.index(4, 2));  // c.zip's size
    model.clickHeader(FileListModel::NameColumn);
    EXPECT_EQ(view.currentIndex().data().toString(), "A.TXT");
    // After the name sort A.TXT is the first row, and the view's current index moved there with
    // it.
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(held.data().toString(), "10");
    EXPECT_EQ(held.column(), 2);
}

}  // namespace
}  // namespace qvx
