/*
 * Tests CRangeSlider, a slider with two thumbs holding a left and a right value between a minimum
 * and a maximum, which reports changes through rangeChanged with an integer argument. Table-driven
 * cases build a Slider of fixed size over 0..200, so along the track one pixel is one unit, then
 * send mouse events, key clicks or setRange calls and compare the resulting values and the list of
 * rangeChanged arguments, read with intArguments. Further tests cover values beyond 32 bits, an
 * inverted track and painting, checked by reading pixels of an offscreen rendering.
 */
#include "controls/range_slider.h"

#include "widget_helpers.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qvx {
namespace {

using testing::intArguments;
using testing::paintWidget;
using testing::sendMouse;

// 230 x 20 pixels: thumbs 15 wide, a track of 200 pixels, so over 0..200 a pixel is one unit.
// The left thumb covers [left, left + 15), the right one [right + 15, right + 30), the band
// lies between them.
constexpr int kLength = 230;
// The slider's thickness across the track; kLength is its length along it.
constexpr int kAcross = 20;

struct Slider {
    // The widget is resized rather than shown, and setMinMax(0, 200) matches the 200-pixel track,
    // so the pixel positions in the cases translate directly to values.
    explicit Slider(Qt::Orientation orientation = Qt::Horizontal) {
        slider.setOrientation(orientation);
        slider.resize(orientation == Qt::Horizontal ? QSize(kLength, kAcross)
                                                    : QSize(kAcross, kLength));
        slider.setMinMax(0, 200);
    }
    // Turns a position along the track into a point on the slider's centre line, for either
    // orientation.
    QPoint at(int along) const {
        return slider.orientation() == Qt::Horizontal ? QPoint(along, kAcross / 2)
                                                      : QPoint(kAcross / 2, along);
    }
    CRangeSlider slider;
};

struct DragCase {
    const char* what;
    Qt::Orientation orientation;
    int left, right;      // range before the drag
    int pressAt, moveTo;  // along the track
    double expectedLeft, expectedRight;
    std::vector<int> expectedChanges;
};

TEST(RangeSlider, DragsThumbsAndBandWithinTheirLimits) {
    // With left 50 the left thumb covers [50, 65) and its centre is 57.5; a press at 52 and a move
    // of 10 pixels to 62 leaves left at 60, so the grab offset is kept. The right thumb at 100
    // covers [115, 130), the band lies between 65 and 115, and a press at 5 falls before the left
    // thumb on the bare track. A band of width 50 dragged far past either end stops at 150..200 or
    // 0..50.
    const DragCase cases[] = {
        {"left thumb, grabbed 5 px left of its centre",
         Qt::Horizontal,
         50,
         100,
         52,
         62,
         60,
         100,
         {0}},
        {"left thumb past the right one stops there",
         Qt::Horizontal,
         50,
         100,
         57,
         180,
         100,
         100,
         {0}},
        {"right thumb below the left one stops there",
         Qt::Horizontal,
         50,
         100,
         122,
         10,
         50,
         50,
         {1}},
        {"right thumb pushed past the maximum does not change",
         Qt::Horizontal,
         50,
         200,
         222,
         226,
         50,
         200,
         {0}},
        {"band against the maximum keeps its width",
         Qt::Horizontal,
         50,
         100,
         90,
         300,
         150,
         200,
         {2}},
        {"band against the minimum keeps its width", Qt::Horizontal, 50, 100, 90, -100, 0, 50, {2}},
        {"a press on the bare track starts no drag", Qt::Horizontal, 50, 100, 5, 100, 50, 100, {}},
        {"vertical: left thumb past the right one", Qt::Vertical, 50, 100, 57, 180, 100, 100, {0}},
        {"vertical: band against the maximum", Qt::Vertical, 50, 100, 90, 300, 150, 200, {2}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        Slider s(c.orientation);
        s.slider.setRange(c.left, c.right);
        QSignalSpy changes(&s.slider, &CRangeSlider::rangeChanged);

        sendMouse(s.slider, QEvent::MouseButtonPress, s.at(c.pressAt));
        sendMouse(s.slider, QEvent::MouseMove, s.at(c.moveTo));
        // Every case releases the button, and isDragging must be false afterwards, even when the
        // press started no drag.
        sendMouse(s.slider, QEvent::MouseButtonRelease, s.at(c.moveTo));

        EXPECT_DOUBLE_EQ(s.slider.left(), c.expectedLeft);
        EXPECT_DOUBLE_EQ(s.slider.right(), c.expectedRight);
        EXPECT_EQ(intArguments(changes), c.expectedChanges);
        EXPECT_FALSE(s.slider.isDragging());
    }
}

struct KeyCase {
    const char* what;
    Qt::Orientation orientation;
    double minimum, maximum;
    int left, right;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double expectedLeft, expectedRight;
    std::vector<int> expectedChanges;
};

TEST(RangeSlider, ArrowKeysMoveByOnePixelsWorth) {
    const auto none = Qt::NoModifier;
    const auto shift = Qt::ShiftModifier;
    // With a maximum of 400 over 200 pixels one pixel is worth 2 units, and the result lands on
    // whole steps of 2: 51 becomes 54 and 101 becomes 104. With equal limits nothing can move and
    // nothing is reported; a vertical slider moves with the Down key and ignores Right.
    const KeyCase cases[] = {
        {"right moves both", Qt::Horizontal, 0, 200, 50, 100, Qt::Key_Right, none, 51, 101, {2}},
        {"left moves both", Qt::Horizontal, 0, 200, 50, 100, Qt::Key_Left, none, 49, 99, {2}},
        {"shift+right moves the right thumb",
         Qt::Horizontal,
         0,
         200,
         50,
         100,
         Qt::Key_Right,
         shift,
         50,
         101,
         {0}},
        {"shift+left moves the right thumb",
         Qt::Horizontal,
         0,
         200,
         50,
         100,
         Qt::Key_Left,
         shift,
         50,
         99,
         {0}},
        {"not below the minimum", Qt::Horizontal, 0, 200, 0, 100, Qt::Key_Left, none, 0, 100, {2}},
        {"not beyond the maximum",
         Qt::Horizontal,
         0,
         200,
         50,
         200,
         Qt::Key_Right,
         none,
         50,
         200,
         {2}},
        {"shift never pulls the right thumb past the left",
         Qt::Horizontal,
         0,
         200,
         80,
         80,
         Qt::Key_Left,
         shift,
         80,
         80,
         {0}},
        {"snapped to whole steps of two",
         Qt::Horizontal,
         0,
         400,
         51,
         101,
         Qt::Key_Right,
         none,
         54,
         104,
         {2}},
        {"ctrl is ignored",
         Qt::Horizontal,
         0,
         200,
         50,
         100,
         Qt::Key_Right,
         Qt::ControlModifier,
         50,
         100,
         {}},
        {"equal limits: nothing moves", Qt::Horizontal, 5, 5, 5, 5, Qt::Key_Right, none, 5, 5, {}},
        {"vertical: down moves both",
         Qt::Vertical,
         0,
         200,
         50,
         100,
         Qt::Key_Down,
         none,
         51,
         101,
         {2}},
        {"vertical: right is not its key",
         Qt::Vertical,
         0,
         200,
         50,
         100,
         Qt::Key_Right,
         none,
         50,
         100,
         {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Slider s(c.orientation);
        // The limits are set before the range so the range is checked against them; in the
        // opposite order it would be clamped to the Slider's 0..200.
        s.slider.setMinMax(c.minimum, c.maximum);
        s.slider.setRange(c.left, c.right);
        QSignalSpy changes(&s.slider, &CRangeSlider::rangeChanged);

        QTest::keyClick(&s.slider, c.key, c.modifiers);

        EXPECT_DOUBLE_EQ(s.slider.left(), c.expectedLeft);
        EXPECT_DOUBLE_EQ(s.slider.right(), c.expectedRight);
        EXPECT_EQ(intArguments(changes), c.expectedChanges);
    }
}

struct RangeCase {
    const char* what;
    int left, right;
    double expectedLeft, expectedRight;
    std::vector<int> expectedChanges;
};

TEST(RangeSlider, SetRangePullsTheThumbsInsideTheLimitsAndSaysSo) {
    // Values outside the limits are pulled to the nearest limit, so both below 10 give 10..10 and
    // both above 100 give 100..100; a range given backwards raises the right value to the left
    // one, 60..40 becoming 60..60.
    const RangeCase cases[] = {
        {"inside: no report", 20, 50, 20, 50, {}},
        {"left below the minimum", 0, 50, 10, 50, {0}},
        {"both below the minimum", 0, 5, 10, 10, {0, 1}},
        {"right above the maximum", 20, 500, 20, 100, {1}},
        {"both above the maximum", 300, 500, 100, 100, {1, 0}},
        {"given backwards", 60, 40, 60, 60, {1}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRangeSlider slider;
        slider.setMinMax(100, 10);  // limits in either order
        QSignalSpy changes(&slider, &CRangeSlider::rangeChanged);

        slider.setRange(c.left, c.right);

        EXPECT_DOUBLE_EQ(slider.minimum(), 10);
        EXPECT_DOUBLE_EQ(slider.maximum(), 100);
        EXPECT_DOUBLE_EQ(slider.left(), c.expectedLeft);
        EXPECT_DOUBLE_EQ(slider.right(), c.expectedRight);
        EXPECT_EQ(intArguments(changes), c.expectedChanges);
    }
}

TEST(RangeSlider, HoldsSectorNumbersBeyond32Bits) {
    CRangeSlider slider;
    // 6 000 000 000 is beyond 32 bits but still exactly representable as a double, so the int64
    // readers must return the values set without loss.
    slider.setMinMax(0, 6'000'000'000.0);
    slider.setRange(3'000'000'000, 5'000'000'001);
    EXPECT_EQ(slider.leftInt64(), 3'000'000'000);
    EXPECT_EQ(slider.rightInt64(), 5'000'000'001);
}

TEST(RangeSlider, InvertedTrackRunsFromHighToLowButReadsBackAsGiven) {
    Slider s;
    s.slider.setInverted(true);
    s.slider.setMinMax(0, 200);
    s.slider.setRange(50, 100);
    // Inversion changes only the direction of the track; the limits and values read back exactly
    // as given.
    EXPECT_DOUBLE_EQ(s.slider.minimum(), 0);
    EXPECT_DOUBLE_EQ(s.slider.maximum(), 200);
    EXPECT_DOUBLE_EQ(s.slider.left(), 50);
    EXPECT_DOUBLE_EQ(s.slider.right(), 100);

    QTest::keyClick(&s.slider, Qt::Key_Right);  // towards the track's end: lower values
    EXPECT_DOUBLE_EQ(s.slider.left(), 49);
    EXPECT_DOUBLE_EQ(s.slider.right(), 99);

    // Turning inversion off leaves the stored values unchanged, 49 and 99.
    s.slider.setInverted(false);
    EXPECT_DOUBLE_EQ(s.slider.left(), 49);
    EXPECT_DOUBLE_EQ(s.slider.right(), 99);
}

// The slider paints every pixel of itself (nothing is painted behind it), so at a scaled-up
// desktop's pixel ratio its edges must still cover the last row and column.
TEST(RangeSlider, CoversEveryPixelAtEveryPixelRatio) {
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            Slider s(orientation);
            s.slider.setRange(50, 150);
            const QImage image = testing::paintWidgetAt(s.slider, ratio);
            int untouched = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Any magenta pixel counts as one the slider left unpainted.
                    untouched += image.pixelColor(x, y) == QColor(Qt::magenta) ? 1 : 0;
                }
            }
            EXPECT_EQ(untouched, 0) << orientation << " at " << ratio << " x";
        }
    }
}

TEST(RangeSlider, PaintsTrackThumbsBandAndVisualRange) {
    Slider s;
    s.slider.setRange(50, 150);
    // The visual range 100..300 reaches past the maximum; only the part of the band from 100 to
    // 150 lies inside it.
    s.slider.setVisualMinMax(100, 300);
    s.slider.setShowVisualRange(true);

    const QImage image = paintWidget(s.slider);

    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black)) << "outline";
    // The right thumb at 150 covers [165, 180), so pixel 200 is bare track.
    EXPECT_EQ(image.pixelColor(200, 10), QColor(128, 128, 128)) << "track beyond the right thumb";
    EXPECT_EQ(image.pixelColor(90, 10), QColor(Qt::white)) << "band";
    EXPECT_EQ(image.pixelColor(140, 10), QColor(255, 255, 150)) << "band inside the visual range";
    // The left thumb at 50 covers [50, 65): its centre column 57 shows the triangle, and the point
    // at 52 near its top shows the face in the palette's button colour.
    EXPECT_EQ(image.pixelColor(57, 10), QColor(Qt::black)) << "left thumb's triangle";
    EXPECT_EQ(image.pixelColor(52, 3), s.slider.palette().color(QPalette::Button))
        << "left thumb's face";
}

}  // namespace
}  // namespace qvx
