/*
 * Paints CTextProgressCtrl into images and counts pixels by exact colour. The tests cover empty
 * ranges, coverage at several pixel ratios, where the text changes colour, text alignment, the
 * percentage text, clamping and wrapping of positions, colours that follow the palette, and the
 * marquee block. Bar gives every part its own colour and turns off antialiasing, so each pixel
 * belongs to exactly one part. The first test fills the image with magenta beforehand and counts
 * magenta afterwards to find pixels the bar left unpainted.
 */
#include "controls/text_progress_ctrl.h"

#include "widget_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace qvx {
namespace {

using testing::paintWidget;

// Four distinct colours, so exact comparisons tell the filled part, the empty part and the two
// text colours apart.
const QColor kBar{0, 128, 0};
const QColor kBackground{Qt::white};
const QColor kText{255, 0, 0};
const QColor kTextOnBar{0, 0, 255};

// A bar with colours that tell its parts apart, and a font without smoothing so that every
// text pixel has exactly one of the two text colours.
struct Bar {
    explicit Bar(QSize size = {200, 24}) {
        bar.resize(size);
        bar.setBarColor(kBar);
        bar.setBackgroundColor(kBackground);
        bar.setTextColor(kText);
        bar.setTextOnBarColor(kTextOnBar);
        QFont font = bar.font();
        font.setStyleStrategy(QFont::NoAntialias);
        bar.setFont(font);
        bar.setText("Completed ");
    }
    CTextProgressCtrl bar;
};

// Counts pixels exactly equal to color inside area, with both edges inclusive. With antialiasing
// off, no blended shades need allowing for.
int countPixels(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y) == color ? 1 : 0;
        }
    }
    return count;
}

TEST(TextProgressCtrl, PaintsNothingWithoutARange) {
    // {0, 0} and {5, 1} have lower not below upper, so the bar must leave every magenta pixel. {0,
    // 100} is a valid range and must paint over all of them.
    const CTextProgressCtrl::Range ranges[] = {{0, 0}, {5, 1}, {0, 100}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.upper);
        Bar b;
        b.bar.setRange(range.lower, range.upper);
        b.bar.setPos(50);
        const QImage image = paintWidget(b.bar, Qt::magenta);
        const int untouched = countPixels(image, image.rect(), Qt::magenta);
        if (range.lower >= range.upper) {
            EXPECT_EQ(untouched, image.width() * image.height());
        } else {
            EXPECT_EQ(untouched, 0);
        }
    }
}

// The bar declares that it paints every pixel of itself (nothing is painted behind it), so at
// a scaled-up desktop's pixel ratio its edge must still cover the last row and column.
TEST(TextProgressCtrl, CoversEveryPixelAtEveryPixelRatio) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        Bar b;
        b.bar.setRange(0, 100);
        b.bar.setPos(30);
        const QImage image = testing::paintWidgetAt(b.bar, ratio);
        EXPECT_EQ(countPixels(image, image.rect(), Qt::magenta), 0) << ratio << " x";
    }
}

struct ColourCase {
    const char* what;
    Qt::Orientation orientation;
    QSize size;
    QRect filled;  // where the bar is at 50 of 0..100, inside the one-pixel edge
    QRect empty;
};

TEST(TextProgressCtrl, TextTurnsColourWhereTheBarCoversIt) {
    // Horizontal fills from the left: at 50 of 0..100 the 198 inner pixels split into 99 filled (x
    // 1..99) and 99 empty. Vertical fills from the bottom, so the filled half is the lower one, y
    // 100..198.
    const ColourCase cases[] = {
        {"horizontal", Qt::Horizontal, {200, 24}, QRect(1, 1, 99, 22), QRect(100, 1, 99, 22)},
        {"vertical", Qt::Vertical, {24, 200}, QRect(1, 100, 22, 99), QRect(1, 1, 22, 99)},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bar b(c.size);
        b.bar.setOrientation(c.orientation);
        b.bar.setRange(0, 100);
        b.bar.setPos(50);
        // paintedText appends the percentage to the set text: "Completed " plus "50%".
        EXPECT_EQ(b.bar.paintedText(), "Completed 50%");

        const QImage image = paintWidget(b.bar);

        // The bar and background colours never cross the bar's end, so each rectangle holds only
        // its own fill.
        EXPECT_GT(countPixels(image, c.filled, kBar), 0);
        EXPECT_EQ(countPixels(image, c.filled, kBackground), 0);
        EXPECT_GT(countPixels(image, c.empty, kBackground), 0);
        EXPECT_EQ(countPixels(image, c.empty, kBar), 0);
        // The centred text crosses the bar's end: on-bar colour over the bar only.
        EXPECT_GT(countPixels(image, c.filled, kTextOnBar), 0);
        EXPECT_EQ(countPixels(image, c.filled, kText), 0);
        EXPECT_GT(countPixels(image, c.empty, kText), 0);
        EXPECT_EQ(countPixels(image, c.empty, kTextOnBar), 0);
    }
}

TEST(TextProgressCtrl, TextStandsWhereItsAlignmentSays) {
    using Alignment = CTextProgressCtrl::TextAlignment;
    struct Case {
        Alignment alignment;
        std::function<bool(int firstColumn, int lastColumn)> placed;
    };
    // Left wants the first text column between 3 and 5: the one-pixel edge, two more pixels, and
    // two more allowed. Right wants the last column between 193 and 195, three or more in from the
    // last inner column, 198. Centre wants first plus last within 4 of 199, the sum for a span
    // centred on the 200-pixel widget.
    const Case cases[] = {
        {Alignment::Left, [](int first, int) { return first >= 1 + 2 && first <= 1 + 2 + 2; }},
        {Alignment::Right, [](int, int last) { return last <= 198 - 3 && last >= 198 - 3 - 2; }},
        {Alignment::Centre, [](int first, int last) { return std::abs(first + last - 199) <= 4; }},
    };
    for (const Case& c : cases) {
        Bar b;
        b.bar.setRange(0, 100);  // position 0: all text over the empty part
        b.bar.setTextAlignment(c.alignment);
        const QImage image = paintWidget(b.bar);
        int first = image.width();
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            // A column counts as text if any of its pixels has the plain text colour. At position
            // 0 the bar covers no text.
            if (countPixels(image, QRect(x, 0, 1, image.height()), kText) > 0) {
                first = std::min(first, x);
                last = x;
            }
        }
        EXPECT_TRUE(c.placed(first, last)) << "first " << first << " last " << last;
    }
}

TEST(TextProgressCtrl, PercentageIsTheRoundedShareDone) {
    struct Case {
        int lower, upper, position;
        bool shown;
        const char* expected;
    };
    // Rounded to the nearest whole percent: 1 of 3 is 33.3, giving 33; 2 of 3 is 66.7, giving 67.
    // With lower -50, position 0 is 50 into a span of 100, giving 50%. With the percentage off,
    // only the text is painted, trailing space included.
    const Case cases[] = {
        {0, 3, 1, true, "Completed 33%"},    {0, 3, 2, true, "Completed 67%"},
        {-50, 50, 0, true, "Completed 50%"}, {0, 100, 100, true, "Completed 100%"},
        {0, 100, 40, false, "Completed "},
    };
    for (const Case& c : cases) {
        Bar b;
        b.bar.setRange(c.lower, c.upper);
        b.bar.setPos(c.position);
        b.bar.setShowPercentage(c.shown);
        EXPECT_EQ(b.bar.paintedText(), c.expected);
    }
}

TEST(TextProgressCtrl, PositionsAreClampedAndStepsWrapAndSettersReturnThePrevious) {
    CTextProgressCtrl bar;
    // setRange returns the previous range, which equals the one passed, so the default range is
    // 0..100.
    EXPECT_EQ(bar.setRange(0, 100), (CTextProgressCtrl::Range{0, 100}));
    // setPos returns the old position, not the clamped new one: -5 clamps to 0, and 500 clamps to
    // 100.
    EXPECT_EQ(bar.setPos(-5), 0);
    EXPECT_EQ(bar.pos(), 0);
    EXPECT_EQ(bar.setPos(500), 0);
    EXPECT_EQ(bar.pos(), 100);
    // offsetPos adds to the position and returns the old value: 100 - 30 = 70.
    EXPECT_EQ(bar.offsetPos(-30), 100);
    EXPECT_EQ(bar.pos(), 70);

    // The default step is 10. stepIt returns the position before the step. 70 + 30 lands exactly
    // on the upper bound 100, which is kept, not wrapped.
    EXPECT_EQ(bar.setStep(30), 10);
    EXPECT_EQ(bar.stepIt(), 70);
    EXPECT_EQ(bar.pos(), 100);
    bar.stepIt();
    EXPECT_EQ(bar.pos(), 30) << "130 wraps around to 30";
    bar.setStep(-50);
    bar.stepIt();
    EXPECT_EQ(bar.pos(), 80) << "-20 wraps around to 80";

    // Shrinking the range clamps the current position, 80, down to the new upper bound, 50.
    EXPECT_EQ(bar.setRange(0, 50), (CTextProgressCtrl::Range{0, 100}));
    EXPECT_EQ(bar.pos(), 50) << "a smaller range pulls the position in";

    // The returned previous values show the defaults: centred text, percentage shown, marquee
    // block of 20.
    EXPECT_EQ(bar.setTextAlignment(CTextProgressCtrl::TextAlignment::Left),
              CTextProgressCtrl::TextAlignment::Centre);
    EXPECT_TRUE(bar.setShowPercentage(false));
    EXPECT_EQ(bar.setMarqueeBlock(30), 20);
}

// An unset bar colour follows QPalette::Highlight. setBarColor returns an invalid QColor while the
// colour was following the palette, and passing that invalid colour back makes it follow the
// palette again.
TEST(TextProgressCtrl, ColoursFollowThePaletteUntilSet) {
    CTextProgressCtrl bar;
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    bar.setPalette(palette);
    EXPECT_EQ(bar.barColor(), QColor(1, 2, 3));

    const QColor previous = bar.setBarColor(QColor(10, 20, 30));
    EXPECT_FALSE(previous.isValid()) << "it followed the palette";
    palette.setColor(QPalette::Highlight, QColor(4, 5, 6));
    bar.setPalette(palette);
    EXPECT_EQ(bar.barColor(), QColor(10, 20, 30));

    EXPECT_EQ(bar.setBarColor(previous), QColor(10, 20, 30));
    EXPECT_EQ(bar.barColor(), QColor(4, 5, 6)) << "handing the previous value back restores it";
}

TEST(TextProgressCtrl, MarqueeBlockMovesToAndFroOnItsOwnBar) {
    Bar a;
    Bar b;
    for (Bar* bar : {&a, &b}) {
        bar->bar.setRange(0, 100);
        // Turning the marquee on also turns the percentage off. The test calls advanceMarquee
        // directly instead of waiting for it.
        bar->bar.setMarquee(true, 1000);
        EXPECT_FALSE(bar->bar.showsPercentage());
    }
    // 500 clamps to 120: the upper bound plus a block of 20% of the span.
    a.bar.setPos(500);
    EXPECT_EQ(a.bar.pos(), 120) << "a block of 20% may run 20% past the end";
    a.bar.advanceMarquee();
    EXPECT_EQ(a.bar.pos(), 119) << "turned at the far end";
    b.bar.setPos(50);
    b.bar.advanceMarquee();
    EXPECT_EQ(b.bar.pos(), 51) << "the other bar keeps its own direction";

    // Position 60 with a 20% block: the bar fills 40%..60% only.
    b.bar.setPos(60);
    const QImage image = paintWidget(b.bar);
    const int y = 2;  // above the text
    // The inner width is 198 pixels starting at x 1, so 30%, 50% and 70% map to x 60, 100 and 139.
    // Only the middle one falls inside the 40%..60% block.
    EXPECT_EQ(image.pixelColor(1 + 198 * 30 / 100, y), kBackground);
    EXPECT_EQ(image.pixelColor(1 + 198 * 50 / 100, y), kBar);
    EXPECT_EQ(image.pixelColor(1 + 198 * 70 / 100, y), kBackground);

    // Leaving the marquee clamps 119 back down to the plain upper bound, 100.
    a.bar.setMarquee(false, 0);
    EXPECT_EQ(a.bar.pos(), 100) << "back within the plain range";
}

}  // namespace
}  // namespace qvx
