/*
 * Implements a two-thumb slider whose values are stored in an internal space: when inverted_ is
 * set, every stored value is negated with low and high swapped, so the track always runs from
 * minimum_ at its start to maximum_ at its end, and the public getters negate back. Geometry is
 * worked out in along and across terms and turned into widget rectangles by toWidget, so one set
 * of formulas serves both orientations. The track holds the left thumb, the band and the right
 * thumb in that order. Mouse drags and arrow keys move left_ and right_ within the limits and emit
 * rangeChanged with the ends that moved.
 */
#include "controls/range_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qvx {

namespace {

const QColor kTrackColor{128, 128, 128};
const QColor kBandColor{255, 255, 255};
const QColor kVisualRangeColor{255, 255, 150};
constexpr int kFocusInset = 3;

}  // namespace

// Strong focus lets both a click and Tab give the slider the keyboard; paintEvent fills the whole
// rectangle, so Qt need not clear the background first.
CRangeSlider::CRangeSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

// The ends may come in either order. Inverted, (10, 2) stores minimum_ -10 and maximum_ -2, and
// minimum() reads 2 back. normalize then pulls the thumbs inside the new limits.
void CRangeSlider::setMinMax(double a, double b) {
    const auto [low, high] = std::minmax(a, b);
    if (inverted_) {
        minimum_ = -high;
        maximum_ = -low;
    } else {
        minimum_ = low;
        maximum_ = high;
    }
    normalize();
    update();
}

// The ends are not reordered here: normalize settles a backwards pair. Inverted, setRange(3, 7)
// stores left_ -7 and right_ -3.
void CRangeSlider::setRange(std::int64_t left, std::int64_t right) {
    if (inverted_) {
        left_ = -static_cast<double>(right);
        right_ = -static_cast<double>(left);
    } else {
        left_ = static_cast<double>(left);
        right_ = static_cast<double>(right);
    }
    normalize();
    update();
}

void CRangeSlider::setVisualMinMax(double a, double b) {
    double low = std::min(a, b);
    double high = std::max(a, b);
    if (inverted_) {
        // Swaps and negates in one step: high becomes -low and low becomes -high, so (2, 5)
        // inverted is stored as -5 to -2. The result is clamped to the limits of the moment; a
        // later setMinMax does not clamp it again.
        low = -std::exchange(high, -low);
    }
    visualMinimum_ = std::clamp(low, minimum_, maximum_);
    visualMaximum_ = std::clamp(high, minimum_, maximum_);
    update();
}

void CRangeSlider::setShowVisualRange(bool show) {
    showVisualRange_ = show;
    update();
}

void CRangeSlider::setOrientation(Qt::Orientation orientation) {
    // The size hints turn with the orientation, so the layout must ask for them again.
    horizontal_ = orientation == Qt::Horizontal;
    updateGeometry();
    update();
}

void CRangeSlider::setInverted(bool inverted) {
    if (inverted == inverted_) {
        return;
    }
    // Re-express the stored values so that the owner reads the same numbers as before.
    inverted_ = inverted;
    // Each pair is negated and swapped, so minimum_ 2 and maximum_ 10 become -10 and -2 and every
    // getter returns what it did before; no rangeChanged is emitted, though the picture is
    // mirrored.
    minimum_ = -std::exchange(maximum_, -minimum_);
    left_ = -std::exchange(right_, -left_);
    visualMinimum_ = -std::exchange(visualMaximum_, -visualMinimum_);
    update();
}

double CRangeSlider::minimum() const {
    return inverted_ ? -maximum_ : minimum_;
}
double CRangeSlider::maximum() const {
    return inverted_ ? -minimum_ : maximum_;
}
double CRangeSlider::left() const {
    return inverted_ ? -right_ : left_;
}
double CRangeSlider::right() const {
    return inverted_ ? -left_ : right_;
}
// llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t CRangeSlider::leftInt64() const {
    return std::llround(left());
}
std::int64_t CRangeSlider::rightInt64() const {
    return std::llround(right());
}

QSize CRangeSlider::sizeHint() const {
    const QSize horizontal{362, 23};
    // A vertical slider asks for 23 by 362.
    return horizontal_ ? horizontal : horizontal.transposed();
}

QSize CRangeSlider::minimumSizeHint() const {
    const QSize horizontal{40, 12};
    return horizontal_ ? horizontal : horizontal.transposed();
}

// Keeps minimum_ <= left_ <= right_ <= maximum_ when the limits hold minimum_ <= maximum_,
// emitting rangeChanged once for each end it moves; a range already inside emits nothing.
void CRangeSlider::normalize() {
    if (left_ < minimum_) {
        left_ = minimum_;
        emit rangeChanged(LeftChanged);
        if (left_ > right_) {
            right_ = left_;
            emit rangeChanged(RightChanged);
        }
    }
    if (right_ > maximum_) {
        right_ = maximum_;
        emit rangeChanged(RightChanged);
        if (right_ < left_) {
            left_ = right_;
            emit rangeChanged(LeftChanged);
        }
    }
    // A range given backwards inside the limits would leave the thumbs crossed.
    if (left_ > right_) {
        right_ = left_;
        emit rangeChanged(RightChanged);
    }
}

// ---- geometry -------------------------------------------------------------------------------

int CRangeSlider::alongLength() const {
    return horizontal_ ? width() : height();
}
int CRangeSlider::acrossLength() const {
    return horizontal_ ? height() : width();
}
// For a height of 23 a thumb is 17 wide, so a width of 362 leaves a track of 362 - 34 = 328
// pixels.
int CRangeSlider::thumbWidth() const {
    return acrossLength() * 3 / 4;
}
int CRangeSlider::trackLength() const {
    return alongLength() - 2 * thumbWidth();
}

// With limits 0 to 100 and a track of 328, the value 50 maps to floor(164 + 0.5) = 164. A track
// with no length or a span that is not above zero, NaN included, maps every value to 0.
int CRangeSlider::pixelOf(double value) const {
    const int length = trackLength();
    const double span = maximum_ - minimum_;
    if (length <= 0 || !(span > 0.0)) {
        return 0;
    }
    return static_cast<int>(std::floor((value - minimum_) / span * length + 0.5));
}

int CRangeSlider::along(QPoint point) const {
    return horizontal_ ? point.x() : point.y();
}

QRect CRangeSlider::toWidget(int alongStart, int alongSize, int acrossStart, int acrossSize) const {
    return horizontal_ ? QRect(alongStart, acrossStart, alongSize, acrossSize)
                       : QRect(acrossStart, alongStart, acrossSize, alongSize);
}

QRect CRangeSlider::leftThumbRect() const {
    return toWidget(pixelOf(left_), thumbWidth(), 0, acrossLength());
}

// The right thumb starts one thumb width past its pixel, so with left_ equal to right_ the thumbs
// sit side by side and the band between them is empty.
QRect CRangeSlider::rightThumbRect() const {
    return toWidget(pixelOf(right_) + thumbWidth(), thumbWidth(), 0, acrossLength());
}

// This band spans the full across length and serves hit testing; the painted band leaves one pixel
// on each side for the outline.
QRect CRangeSlider::bandRect() const {
    const int start = pixelOf(left_) + thumbWidth();
    return toWidget(start, pixelOf(right_) + thumbWidth() - start, 0, acrossLength());
}

// ---- painting -------------------------------------------------------------------------------

void CRangeSlider::paintThumb(QPainter& painter, const QRect& rect, bool pointsForward,
                              bool raised) const {
    // A raised thumb gets a light top and left edge and a dark bottom and right edge; a thumb
    // being dragged is drawn flat.
    painter.fillRect(rect, palette().button());
    if (raised) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    }
    // The triangle in along/across terms, turned with the track.
    const int w = horizontal_ ? rect.width() : rect.height();
    const int h = acrossLength();
    const int start = horizontal_ ? rect.left() : rect.top();
    // The triangle's base sits at one third of the thumb and its tip at two thirds, the other way
    // round for the right thumb: a 17-wide thumb at 0 gives base 5 and tip 11. Across, it spans
    // the middle third of the whole widget.
    const int base = pointsForward ? start + w / 3 : start + 2 * w / 3;
    const int tip = pointsForward ? start + 2 * w / 3 : start + w / 3;
    const auto point = [this](int a, int c) { return horizontal_ ? QPoint(a, c) : QPoint(c, a); };
    const QPolygon triangle{{point(base, h / 3), point(base, 2 * h / 3), point(tip, h / 2)}};
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle);
}

void CRangeSlider::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The outline as a fill under the track rather than a drawn rectangle: a drawn outline is
    // one device pixel wide, and at a pixel ratio above 1 the last rows and columns would go
    // unpainted.
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), kTrackColor);

    // The thumb being dragged is painted pressed.
    const bool draggingLeft = tracking_ && trackingPart_ == Part::LeftThumb;
    const bool draggingRight = tracking_ && trackingPart_ == Part::RightThumb;
    paintThumb(painter, leftThumbRect(), true, !draggingLeft);
    paintThumb(painter, rightThumbRect(), false, !draggingRight);

    const int w = thumbWidth();
    const int across = acrossLength();
    const auto bandBetween = [&](double low, double high) {
        const int start = pixelOf(low) + w;
        return toWidget(start, pixelOf(high) + w - start, 1, across - 2);
    };
    const QRect band = bandBetween(left_, right_);
    painter.fillRect(band, kBandColor);

    // Only the part of the visual range inside the selected band is painted: a visual range of 20
    // to 80 with a band of 50 to 100 paints 50 to 80.
    if (showVisualRange_) {
        const double low = std::max(visualMinimum_, left_);
        const double high = std::min(visualMaximum_, right_);
        if (low < high) {
            painter.fillRect(bandBetween(low, high), kVisualRangeColor);
        }
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = band.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        option.backgroundColor = kBandColor;
        // A band too narrow to keep a rectangle after the inset gets no focus frame.
        if (option.rect.isValid()) {
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

// ---- mouse ----------------------------------------------------------------------------------

void CRangeSlider::mousePressEvent(QMouseEvent* event) {
    // Thumbs are tested before the band. clickOffset_ keeps the distance from the grabbed part's
    // centre, so dragging holds that point under the cursor instead of jumping the centre to it; a
    // press elsewhere on the track starts no drag.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    update();
    if (tracking_) {
        return;
    }
    const QPoint position = event->position().toPoint();
    const std::pair<Part, QRect> parts[] = {{Part::LeftThumb, leftThumbRect()},
                                            {Part::RightThumb, rightThumbRect()},
                                            {Part::Band, bandRect()}};
    for (const auto& [part, rect] : parts) {
        if (rect.contains(position)) {
            const int centre =
                horizontal_ ? rect.left() + rect.width() / 2 : rect.top() + rect.height() / 2;
            tracking_ = true;
            trackingPart_ = part;
            clickOffset_ = along(position) - centre;
            return;
        }
    }
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        return;
    }
    dragTo(along(event->position().toPoint()));
}

// p is where the grabbed part's centre should go. A left thumb's centre lies w/2 past its value
// pixel, a right thumb's 3w/2 past it and the band's w past the mean of both: with w 17, a right
// thumb centred at 200 takes the value at pixel 200 - 25 = 175.
void CRangeSlider::dragTo(int mouseAlong) {
    const int d = trackLength();
    if (d <= 0) {
        return;
    }
    const int w = thumbWidth();
    const int p = mouseAlong - clickOffset_;
    const double span = maximum_ - minimum_;
    const auto valueAt = [&](int pixel) {
        return minimum_ + static_cast<double>(pixel) / d * span;
    };

    int which = BothChanged;
    switch (trackingPart_) {
        case Part::LeftThumb:
            // The left thumb stays between minimum_ and right_; the right thumb likewise between
            // left_ and maximum_.
            left_ = std::max(std::min(valueAt(p - w / 2), right_), minimum_);
            which = LeftChanged;
            break;
        case Part::RightThumb: {
            const double value = std::min(std::max(valueAt(p - 3 * w / 2), left_), maximum_);
            which = value != right_ ? RightChanged : LeftChanged;
            right_ = value;
            break;
        }
        case Part::Band: {
            const double bandWidth = right_ - left_;
            const double centre = valueAt(p - w);
            double low = centre - bandWidth / 2;
            double high = centre + bandWidth / 2;
            // The band keeps its width and stops at either limit: limits 0 to 100, width 30 and a
            // centre of 95 give 70 to 100.
            if (low <= minimum_) {
                low = minimum_;
                high = minimum_ + bandWidth;
            }
            if (high >= maximum_) {
                high = maximum_;
                low = maximum_ - bandWidth;
            }
            left_ = std::max(low, minimum_);
            right_ = std::min(high, maximum_);
            which = BothChanged;
            break;
        }
    }
    // Emitted on every move of a drag, even when no value changed.
    emit rangeChanged(which);
    update();
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Ending a drag repaints the thumb raised; other buttons and releases go to QWidget.
    if (event->button() == Qt::LeftButton && tracking_) {
        tracking_ = false;
        update();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- keyboard -------------------------------------------------------------------------------

void CRangeSlider::keyPressEvent(QKeyEvent* event) {
    // Left and Right move a horizontal slider, Up and Down a vertical one; keys held with Ctrl,
    // and any other key, go to QWidget.
    const Qt::Key towardsMinimum = horizontal_ ? Qt::Key_Left : Qt::Key_Up;
    const Qt::Key towardsMaximum = horizontal_ ? Qt::Key_Right : Qt::Key_Down;
    const int key = event->key();
    if ((event->modifiers() & Qt::ControlModifier) ||
        (key != towardsMinimum && key != towardsMaximum)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const int d = trackLength();
    // One step is the value of one track pixel. Positions are snapped to the nearest pixel and
    // moved by one; Shift moves only the right thumb.
    const double step = d > 0 ? (maximum_ - minimum_) / d : 0.0;
    // The event was accepted above, so a slider with no track swallows the key without moving.
    if (!(step > 0.0)) {
        return;
    }
    const auto snapped = [&](double value) {
        return static_cast<std::int64_t>(std::floor((value - minimum_) / step + 0.5));
    };
    std::int64_t leftPosition = snapped(left_);
    std::int64_t rightPosition = snapped(right_);
    const int delta = key == towardsMaximum ? 1 : -1;
    const bool rightOnly = event->modifiers() & Qt::ShiftModifier;
    if (!rightOnly) {
        leftPosition += delta;
    }
    rightPosition += delta;
    // Shift may pull the right thumb onto the left one but never past it.
    if (leftPosition >= 0 && rightPosition <= d && leftPosition <= rightPosition) {
        left_ = std::clamp(minimum_ + static_cast<double>(leftPosition) * step, minimum_, maximum_);
        right_ = std::clamp(minimum_ + static_cast<double>(rightPosition) * step, left_, maximum_);
    }
    emit rangeChanged(rightOnly ? LeftChanged : BothChanged);
    update();
}

// Focus changes repaint so that the focus frame inside the band appears or goes away.
void CRangeSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CRangeSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace qvx
