/*
 * Checks how thumbnails are marked and laid out. It tests markOf, the model's MarkRole and its
 * tooltip for combinations of decoded, complete and piece count. It tests thumbnailCell centring a
 * picture on a transparent 100 by 80 cell at several pixel ratios. It tests the gallery
 * letterboxing on its Base colour and marking an undecoded item in red. Pictures are single-colour
 * fills, so boxOf can find them by exact colour, while holdsColourNear allows a tolerance for the
 * drawn mark.
 */
#include "controls/thumbnail_delegate.h"
#include "controls/thumbs_list_ctrl.h"

#include "widget_helpers.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <optional>

namespace qvx {
namespace {

// An opaque RGB32 fill, so every pixel equals colour exactly and the picture's bounds can be found
// by comparison.
QImage filled(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The bounding box of the pixels of `colour` inside `area` of `image`.
std::optional<QRect> boxOf(const QImage& image, QRect area, QColor colour) {
    // A default QRect is null, and uniting a null rect with another returns the other, so the
    // first match seeds the box. A box still null at the end means no pixel matched.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box.isNull() ? std::nullopt : std::optional<QRect>(box);
}

// Returns true at the first pixel whose red, green and blue each lie within tolerance of colour;
// alpha is not compared.
bool holdsColourNear(const QImage& image, QRect area, QColor colour, int tolerance) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) <= tolerance &&
                std::abs(seen.green() - colour.green()) <= tolerance &&
                std::abs(seen.blue() - colour.blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

TEST(ThumbnailMarks, TheGravestStateIsMarkedAndEveryStateIsExplained) {
    struct Case {
        const char* label;
        bool decoded;
        bool complete;
        int pieces;
        ThumbnailMark mark;
        std::vector<const char*> tooltipLines;
    };
    // Each item gets one mark. When an item is both cut and undecoded, NotDecoded wins over
    // Incomplete, while the tooltip lists both states. The tooltip's first line is the name,
    // followed by one line per state.
    const Case cases[] = {
        {"a good photo", true, true, 1, ThumbnailMark::None, {}},
        {"joined from two pieces", true, true, 2, ThumbnailMark::Joined, {"Joined from 2 pieces"}},
        {"cut where its data stops", true, false, 1, ThumbnailMark::Incomplete, {"Incomplete"}},
        {"the placeholder drawing", false, true, 1, ThumbnailMark::NotDecoded, {"Not decoded"}},
        {"cut and not decoded",
         false,
         false,
         1,
         ThumbnailMark::NotDecoded,
         {"Not decoded", "Incomplete"}},
    };
    for (const Case& c : cases) {
        ThumbnailItem item{"VOKA00007.jpg", filled({100, 80}, Qt::gray), 64, 4096, "jpg"};
        item.decoded = c.decoded;
        item.complete = c.complete;
        // Only the number of pieces matters here; the elements stay default-constructed.
        item.pieces.resize(static_cast<std::size_t>(c.pieces));
        ThumbnailModel model;
        model.append(item);
        const QModelIndex index = model.index(0);
        EXPECT_EQ(markOf(item), c.mark) << c.label;
        EXPECT_EQ(index.data(ThumbnailModel::MarkRole).toInt(), static_cast<int>(c.mark))
            << c.label;
        const QStringList lines = index.data(Qt::ToolTipRole).toString().split('\n');
        EXPECT_EQ(lines.value(0), "VOKA00007.jpg") << c.label;
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.tooltipLines.size() + 1)) << c.label;
        for (std::size_t i = 0; i < c.tooltipLines.size(); ++i) {
            // Only the start of each state line is compared, so a line may carry more after its
            // label.
            EXPECT_TRUE(lines.at(static_cast<qsizetype>(i + 1)).startsWith(c.tooltipLines[i]))
                << c.label << ": " << lines.join(" | ").toStdString();
        }
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "VOKA00007.jpg") << c.label;
    }
}

TEST(ThumbnailMarks, ACellCentresTheThumbnailOnTransparencyAtEveryPixelRatio) {
    struct Case {
        QSize thumbnail;
        qreal ratio;
        QRect expected;  // in device pixels
    };
    // A 40 by 80 picture fits the height, so it sits (100 - 40) / 2 = 30 pixels in. A 100 by 50
    // picture sits (80 - 50) / 2 = 15 pixels down. At ratio 2 everything doubles. 400 by 200 is
    // scaled down by four to 100 by 50, giving the same box as the 100 by 50 case.
    const Case cases[] = {
        {{40, 80}, 1, {30, 0, 40, 80}},    {{100, 50}, 1, {0, 15, 100, 50}},
        {{100, 80}, 1, {0, 0, 100, 80}},   {{40, 80}, 2, {60, 0, 80, 160}},
        {{400, 200}, 1, {0, 15, 100, 50}},  // larger than the cell: fitted, never cut
    };
    for (const Case& c : cases) {
        const QImage cell =
            thumbnailCell(filled(c.thumbnail, Qt::blue), ThumbnailMark::None, c.ratio)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(cell.size(), QSize(100, 80) * c.ratio);
        const auto box = boxOf(cell, cell.rect(), QColor(Qt::blue));
        ASSERT_TRUE(box) << c.thumbnail.width() << "x" << c.thumbnail.height();
        EXPECT_EQ(*box, c.expected) << c.thumbnail.width() << "x" << c.thumbnail.height();
        // The cell's corner is transparent exactly when the picture does not reach it, that is,
        // when the expected box does not start at the origin.
        EXPECT_EQ(qAlpha(cell.pixel(0, 0)) == 0, c.expected.topLeft() != QPoint(0, 0));
    }
}

TEST(ThumbnailMarks, TheGalleryLetterboxesOnItsBackgroundAndMarksThePlaceholder) {
    CThumbsListCtrl view;
    QPalette palette = view.palette();
    const QColor background(250, 250, 210);
    palette.setColor(QPalette::Base, background);
    view.setPalette(palette);
    view.resize(500, 300);

    // The 40 by 80 and 100 by 30 pictures leave part of a 100 by 80 cell uncovered. The two dark
    // green pictures differ only in decoded, so the red found on one and not the other is the
    // mark.
    ThumbnailItem portrait{"VOKA00001.jpg", filled({40, 80}, Qt::blue), 0, 512, "jpg"};
    ThumbnailItem panorama{"VOKA00002.jpg", filled({100, 30}, Qt::blue), 1, 512, "jpg"};
    ThumbnailItem placeholder{"VOKA00003.jpg", filled({100, 75}, Qt::darkGreen), 2, 512, "jpg"};
    placeholder.decoded = false;
    ThumbnailItem photo{"VOKA00004.jpg", filled({100, 75}, Qt::darkGreen), 3, 512, "jpg"};
    view.addThumbnails({portrait, panorama, placeholder, photo});
    view.show();
    QApplication::processEvents();

    const QImage shown = testing::grabWidget(view);
    const QPoint offset = view.viewport()->pos();
    auto itemArea = [&](int row) {
        // visualRect is in viewport coordinates. Adding the viewport's position moves it into the
        // grabbed widget's coordinates, and intersecting with the image keeps the scans inside the
        // image.
        return view.visualRect(view.thumbnails()->index(row)).translated(offset) & shown.rect();
    };
    const auto portraitBox = boxOf(shown, itemArea(0), QColor(Qt::blue));
    ASSERT_TRUE(portraitBox);
    EXPECT_EQ(portraitBox->size(), QSize(40, 80)) << "not stretched to the cell's width";
    // Five pixels beside the picture show the palette's Base colour, so the cell's uncovered
    // margin lets the view's background through.
    EXPECT_EQ(shown.pixelColor(portraitBox->left() - 5, portraitBox->center().y()), background);
    EXPECT_EQ(shown.pixelColor(portraitBox->right() + 5, portraitBox->center().y()), background);
    const auto panoramaBox = boxOf(shown, itemArea(1), QColor(Qt::blue));
    ASSERT_TRUE(panoramaBox);
    EXPECT_EQ(panoramaBox->size(), QSize(100, 30)) << "not stretched to the cell's height";
    EXPECT_EQ(shown.pixelColor(panoramaBox->center().x(), panoramaBox->top() - 5), background);

    const QColor markRed(200, 30, 30);
    // The placeholder needs a pixel within 12 of the mark red. The good photo must have none even
    // within 60.
    EXPECT_TRUE(holdsColourNear(shown, itemArea(2), markRed, 12)) << "the placeholder is marked";
    EXPECT_FALSE(holdsColourNear(shown, itemArea(3), markRed, 60)) << "a good photo is not";
}

}  // namespace
}  // namespace qvx
