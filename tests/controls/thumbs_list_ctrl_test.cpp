/*
 * Tests ThumbnailModel and the CThumbsListCtrl gallery. It covers batch insertion and the data
 * roles, storage of thumbnails as 24-bit images over black, and clearing. It also covers the
 * scroll that follows new thumbnails, cell widths for the longest names the signature tables
 * produce, and the signals behind double-click and the context actions. itemNumbered derives each
 * item's sector and length from its number, so each row's roles can be checked by arithmetic. The
 * scroll-follow counter is static and shared, so tests read it instead of assuming it starts at
 * zero.
 */
#include "controls/thumbs_list_ctrl.h"

#include "widget_helpers.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "carving/carving_pass.h"
#include "carving/signature_table.h"

namespace qvx {
namespace {

ThumbnailItem itemNumbered(int number, QColor colour = Qt::darkCyan) {
    QImage image(ThumbnailModel::kThumbnailSize, QImage::Format_RGB32);
    image.fill(colour);
    // The sector is 5,000,000,000 plus the number, which is beyond 32 bits, so a value cut to 32
    // bits would not match. The length is 512 times one more than the number.
    return {QString::asprintf("VOKA%05d.jpg", number), image,
            5'000'000'000ULL + static_cast<unsigned>(number), 512ULL * (number + 1), "jpg"};
}

std::vector<ThumbnailItem> itemsNumbered(int first, int count) {
    std::vector<ThumbnailItem> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(itemNumbered(first + i));
    }
    return items;
}

// A view on screen, holding the given number of thumbnails, laid out.
struct ShownView {
    explicit ShownView(int items) {
        view.resize(400, 300);
        view.show();
        view.addThumbnails(itemsNumbered(1, items));
        QCoreApplication::processEvents();
    }
    CThumbsListCtrl view;
};

TEST(ThumbnailModel, BatchesAreOneInsertionEachAndKeepTheirOrder) {
    ThumbnailModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // A batch of three gives one rowsInserted for rows 0 to 2; the single item then inserts row 3.
    model.append(itemsNumbered(1, 3));
    model.append(itemNumbered(4));

    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 3);
    ASSERT_EQ(model.rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = model.index(row);
        EXPECT_EQ(index.data().toString(), QString::asprintf("VOKA%05d.jpg", row + 1));
        // Row r holds item r + 1, so its sector is 5,000,000,001 + r and its length is 512 × (r +
        // 2).
        EXPECT_EQ(index.data(ThumbnailModel::FirstSectorRole).toULongLong(),
                  5'000'000'001ULL + static_cast<unsigned>(row));
        EXPECT_EQ(index.data(ThumbnailModel::ByteLengthRole).toULongLong(), 512ULL * (row + 2));
        EXPECT_EQ(index.data(ThumbnailModel::ExtensionRole).toString(), "jpg");
    }
}

TEST(ThumbnailModel, KeepsThumbnailsAs24BitPicturesOverBlack) {
    QImage translucent(ThumbnailModel::kThumbnailSize, QImage::Format_ARGB32);
    // Fully transparent red must come out black, half-transparent red about 128 red, and opaque
    // green unchanged: alpha is composited over black and then dropped.
    translucent.fill(QColor(255, 0, 0, 0));
    translucent.setPixelColor(1, 1, QColor(255, 0, 0, 128));
    translucent.setPixelColor(2, 2, QColor(0, 255, 0, 255));
    ThumbnailModel model;
    model.append(ThumbnailItem{"MEXU00001.png", translucent, 0, 512, "png"});

    const QImage stored = model.index(0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(stored.format(), QImage::Format_RGB888);
    EXPECT_EQ(stored.size(), ThumbnailModel::kThumbnailSize);
    EXPECT_LE(stored.sizeInBytes(), 24'000);
    EXPECT_EQ(stored.pixelColor(0, 0), QColor(0, 0, 0)) << "transparent comes out black";
    EXPECT_NEAR(stored.pixelColor(1, 1).red(), 128, 1);
    EXPECT_EQ(stored.pixelColor(2, 2), QColor(0, 255, 0));
}

TEST(ThumbsListCtrl, ClearEmptiesTheViewButNotTheFollowCount) {
    CThumbsListCtrl view;
    view.addThumbnails(itemsNumbered(1, 4));
    // The follow counter is static, and clearing one view must not reset it.
    const int counter = CThumbsListCtrl::scrollFollowCounter();

    view.clear();

    EXPECT_EQ(view.imageCount(), 0);
    EXPECT_EQ(CThumbsListCtrl::scrollFollowCounter(), counter);
    view.addThumbnail(itemNumbered(1));
    EXPECT_EQ(view.thumbnails()->index(0).data().toString(), "VOKA00001.jpg");
}

// The shared counter wraps from 2 back to 0. Each wrap posts a scroll of six single steps while
// the bar sits at its maximum.
TEST(ThumbsListCtrl, ScrollsSixLinesAfterEveryThirdThumbnail) {
    ShownView shown(60);
    CThumbsListCtrl& view = shown.view;
    QScrollBar* bar = view.verticalScrollBar();
    const int line = bar->singleStep();
    ASSERT_GT(bar->maximum(), 4 * 6 * line) << "room to scroll";
    // At the end, where the view follows.
    bar->setValue(bar->maximum());

    // The counter is shared by every view and every search, so start from wherever it stands.
    for (int added = 1; added <= 7; ++added) {
        const int before = CThumbsListCtrl::scrollFollowCounter();
        const int position = bar->value();

        view.addThumbnail(itemNumbered(60 + added));
        EXPECT_EQ(bar->value(), position) << "the scroll is posted, not done at once";
        QCoreApplication::processEvents();

        // A third thumbnail means the counter stood at 2 before this add. It goes back to 0 and
        // the bar moves six lines; otherwise the counter only counts up.
        const bool third = before == 2;
        EXPECT_EQ(CThumbsListCtrl::scrollFollowCounter(), third ? 0 : before + 1);
        EXPECT_EQ(bar->value(), third ? position + 6 * line : position) << "thumbnail " << added;
    }
}

// The user scrolls up to look at the first pictures: new thumbnails leave the view where it is
// until the user scrolls back to the end.
TEST(ThumbsListCtrl, FollowsOnlyWhileTheUserLeavesTheViewAtTheEnd) {
    ShownView shown(60);
    CThumbsListCtrl& view = shown.view;
    QScrollBar* bar = view.verticalScrollBar();
    // next starts after the 60 items already shown, and the mutable lambda keeps it between calls,
    // so names never repeat. Processing events afterwards lets any posted scroll run.
    auto addSix = [&, next = 61]() mutable {
        for (int i = 0; i < 6; ++i) {
            view.addThumbnail(itemNumbered(next++));
        }
        QCoreApplication::processEvents();
    };

    // One step down from the top, well short of the end.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const int looking = bar->value();
    ASSERT_GT(looking, 0);
    addSix();
    EXPECT_EQ(bar->value(), looking) << "the view stays where the user scrolled it";

    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    const int end = bar->value();
    addSix();
    EXPECT_GT(bar->value(), end) << "back at the end, the view follows again";
}

// Every name the signature tables can give, numbered past the demo card's nineteenth picture
// (the name that was cut: "VOKA00019.w..."), and the long spelling of a common type.
QStringList namesFromTheTables() {
    QStringList names{QStringLiteral("MEXU00019.jpeg")};
    const std::filesystem::path data = std::filesystem::path(QVX_SOURCE_DIR) / "data";
    // Each type in both tables is named at numbers 19 and 99999. The tables are read from the data
    // folder under QVX_SOURCE_DIR.
    for (const auto& [kind, file] : {std::pair{PassKind::General, kGeneralTableFile},
                                     std::pair{PassKind::Thorough, kThoroughTableFile}}) {
        SignatureTable table;
        EXPECT_TRUE(loadSignatureTable(data / file, table).ok()) << file;
        for (const FileType& type : table) {
            for (const int number : {19, 99999}) {
                names << QString::fromStdString(pictureName(kind, number, type.extension));
            }
        }
    }
    return names;
}

// The name under a thumbnail shows whole: the style gives a text the item's width less a margin
// each side and elides what is wider. Checked at the font and at 1.25 and 2 times its size (a
// desktop scaled up), the widest name first.
TEST(ThumbsListCtrl, CellsFitTheLongestNamesAtEveryFontSize) {
    const QStringList names = namesFromTheTables();
    ASSERT_GT(names.size(), 40);
    const QFont system = QApplication::font();
    for (const qreal factor : {1.0, 1.25, 2.0}) {
        QFont font = system;
        font.setPointSizeF(system.pointSizeF() * factor);
        CThumbsListCtrl view;
        view.setFont(font);
        view.resize(800, 600);
        view.show();
        std::vector<ThumbnailItem> items;
        for (const QString& name : names) {
            ThumbnailItem item = itemNumbered(1);
            item.name = name;
            items.push_back(std::move(item));
        }
        view.addThumbnails(std::move(items));
        QCoreApplication::processEvents();

        const QFontMetrics metrics(font);
        // The width the style takes off each side of the text: the focus frame margin plus one
        // pixel.
        const int textMargin =
            view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        int widestRow = 0;
        for (int row = 0; row < names.size(); ++row) {
            if (metrics.horizontalAdvance(names[row]) >
                metrics.horizontalAdvance(names[widestRow])) {
                widestRow = row;
            }
        }
        // Guards the test itself: if every name fitted a thumbnail's width, cells sized only to
        // the picture would pass.
        EXPECT_GT(metrics.horizontalAdvance(names[widestRow]) + 2 * textMargin,
                  ThumbnailModel::kThumbnailSize.width())
            << factor << " x: wider than a thumbnail, so the cell must follow the text";
        for (int row = 0; row < names.size(); ++row) {
            const QRect item = view.visualRect(view.thumbnails()->index(row));
            // Each cell, less both margins, must hold its name's full advance, and no cell may be
            // wider than the grid step.
            EXPECT_GE(item.width() - 2 * textMargin, metrics.horizontalAdvance(names[row]))
                << factor << " x: " << names[row].toStdString() << " is cut in a cell of "
                << item.width();
            EXPECT_LE(item.width(), view.gridSize().width()) << "cells do not overlap";
        }
    }
}

TEST(ThumbsListCtrl, DoubleClickAndContextActionsReachTheOwner) {
    ShownView shown(5);
    CThumbsListCtrl& view = shown.view;
    QSignalSpy activated(&view, &CThumbsListCtrl::pictureActivated);
    QSignalSpy save(&view, &CThumbsListCtrl::saveRequested);
    QSignalSpy saveAll(&view, &CThumbsListCtrl::saveAllRequested);

    const QPoint second = view.visualRect(view.thumbnails()->index(1)).center();
    // A click on the second item before the double-click; pictureActivated then carries its row,
    // 1.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);

    // Adds rows 3 and 0 to row 1, which the click selected. saveRequested reports all three sorted
    // by row, not in the order they were selected.
    view.selectionModel()->select(view.thumbnails()->index(3), QItemSelectionModel::Select);
    view.selectionModel()->select(view.thumbnails()->index(0), QItemSelectionModel::Select);
    view.saveAction()->trigger();
    ASSERT_EQ(save.count(), 1);
    EXPECT_EQ(save.at(0).at(0).value<QList<int>>(), (QList<int>{0, 1, 3}));

    view.saveAllAction()->trigger();
    EXPECT_EQ(saveAll.count(), 1);
}

}  // namespace
}  // namespace qvx
