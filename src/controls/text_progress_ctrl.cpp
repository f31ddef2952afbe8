/*
 * Paints a progress bar and its text by hand from a range, a position and optional colours. Every
 * setter stores its value, re-clamps the position where the bounds may have moved, and schedules a
 * repaint. paintEvent turns the position into a filled rectangle, and paintText draws the text
 * twice, once clipped to each side of the bar's edge. In marquee mode a lazily made timer calls
 * advanceMarquee, and the upper bound is raised so the block can slide fully off the far end.
 */
#include "controls/text_progress_ctrl.h"

#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qvx {

namespace {

constexpr int kLeftTextInset = 2;
constexpr int kRightTextInset = 3;
constexpr int kDefaultMarqueeIntervalMs = 30;

// Swaps in the new colour and repaints. An invalid colour stored here makes effective() fall back
// to the palette.
QColor setColor(QColor& member, const QColor& color, QWidget& widget) {
    const QColor previous = std::exchange(member, color);
    widget.update();
    return previous;
}

QColor effective(const QColor& member, const QWidget& widget, QPalette::ColorRole role) {
    return member.isValid() ? member : widget.palette().color(role);
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
    // The paint covers the whole client area, so nothing is erased beforehand.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::setText(const QString& text) {
    text_ = text;
    update();
}

QString CTextProgressCtrl::paintedText() const {
    // An empty or inverted range shows no percentage, which also keeps fraction() from dividing by
    // zero. Example: range 0..200 at 50 gives fraction 0.25 and appends "25%".
    if (!showPercentage_ || range_.lower >= range_.upper) {
        return text_;
    }
    return text_ + QString::asprintf("%d%%", static_cast<int>(std::lround(fraction() * 100)));
}

CTextProgressCtrl::Range CTextProgressCtrl::setRange(int lower, int upper) {
    // The range is taken as given, without checking lower < upper; only the position is pulled
    // back inside it.
    const Range previous = std::exchange(range_, Range{lower, upper});
    position_ = clamped(position_);
    update();
    return previous;
}

int CTextProgressCtrl::upperBound() const {
    if (!marquee_) {
        return range_.upper;
    }
    // Computed in long long so a large upper cannot overflow. Example: upper 100 with a block of
    // 20 gives 120, letting the block's trailing edge reach the end.
    const long long bound = static_cast<long long>(range_.upper) * (100 + marqueeBlock_) / 100;
    return static_cast<int>(std::clamp<long long>(bound, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// Takes long long so callers can pass an unclamped sum. When lower exceeds the bound, the min step
// runs last, so the bound wins.
int CTextProgressCtrl::clamped(long long position) const {
    position = std::max<long long>(position, range_.lower);
    position = std::min<long long>(position, upperBound());
    return static_cast<int>(position);
}

int CTextProgressCtrl::setPos(int position) {
    const int previous = std::exchange(position_, clamped(position));
    update();
    return previous;
}

int CTextProgressCtrl::offsetPos(int delta) {
    // The sum is widened first, so a position of INT_MAX plus 1 clamps instead of overflowing.
    return setPos(clamped(static_cast<long long>(position_) + delta));
}

int CTextProgressCtrl::setStep(int step) {
    return std::exchange(step_, step);
}

// A result equal to upper is kept; only a result outside [lower, upper] wraps. Example: 0..100,
// position 90, step 30 gives 120 and wraps to 20; position 10, step -30 gives -20 and wraps to 80.
int CTextProgressCtrl::stepIt() {
    const long long lower = range_.lower;
    const long long span = static_cast<long long>(range_.upper) - lower;
    long long next = static_cast<long long>(position_) + step_;
    if (span <= 0) {
        next = lower;
    } else if (next > range_.upper || next < lower) {
        next = lower + ((next - lower) % span + span) % span;
    }
    return setPos(static_cast<int>(next));
}

QColor CTextProgressCtrl::setBarColor(const QColor& c) {
    return setColor(barColor_, c, *this);
}
QColor CTextProgressCtrl::setBackgroundColor(const QColor& c) {
    return setColor(backgroundColor_, c, *this);
}
QColor CTextProgressCtrl::setTextColor(const QColor& c) {
    return setColor(textColor_, c, *this);
}
QColor CTextProgressCtrl::setTextOnBarColor(const QColor& c) {
    return setColor(textOnBarColor_, c, *this);
}

QColor CTextProgressCtrl::barColor() const {
    return effective(barColor_, *this, QPalette::Highlight);
}
QColor CTextProgressCtrl::backgroundColor() const {
    return effective(backgroundColor_, *this, QPalette::Button);
}
QColor CTextProgressCtrl::textColor() const {
    return effective(textColor_, *this, QPalette::WindowText);
}
QColor CTextProgressCtrl::textOnBarColor() const {
    return effective(textOnBarColor_, *this, QPalette::Window);
}

bool CTextProgressCtrl::setShowPercentage(bool show) {
    const bool previous = std::exchange(showPercentage_, show);
    update();
    return previous;
}

CTextProgressCtrl::TextAlignment CTextProgressCtrl::setTextAlignment(TextAlignment alignment) {
    const TextAlignment previous = std::exchange(alignment_, alignment);
    update();
    return previous;
}

int CTextProgressCtrl::setMarqueeBlock(int percent) {
    // The block is held to 0..100 percent of the bar's length.
    const int previous = std::exchange(marqueeBlock_, std::clamp(percent, 0, 100));
    update();
    return previous;
}

bool CTextProgressCtrl::setMarquee(bool on, int intervalMs) {
    const bool previous = std::exchange(marquee_, on);
    // The percentage is hidden whether the mode is switched on or off.
    showPercentage_ = false;
    if (on) {
        // The timer is made and connected once and owned by the widget, so repeated calls never
        // stack ticks; start() only restarts it with the new interval.
        if (marqueeTimer_ == nullptr) {
            marqueeTimer_ = new QTimer(this);
            connect(marqueeTimer_, &QTimer::timeout, this, &CTextProgressCtrl::advanceMarquee);
        }
        marqueeTimer_->start(intervalMs > 0 ? intervalMs : kDefaultMarqueeIntervalMs);
    } else {
        if (marqueeTimer_ != nullptr) {
            marqueeTimer_->stop();
        }
        // Leaving marquee mode lowers upperBound() back to upper, so a position past it must be
        // pulled in.
        position_ = clamped(position_);
    }
    update();
    return previous;
}

void CTextProgressCtrl::advanceMarquee() {
    // The direction flips only at an end, so range 0..100 with block 20 climbs to 120, then falls
    // back to 0.
    if (position_ >= upperBound()) {
        marqueeDirection_ = -1;
    } else if (position_ <= range_.lower) {
        marqueeDirection_ = 1;
    }
    setPos(clamped(static_cast<long long>(position_) + marqueeDirection_));
}

void CTextProgressCtrl::setOrientation(Qt::Orientation orientation) {
    orientation_ = orientation;
    updateGeometry();
    update();
}

QSize CTextProgressCtrl::sizeHint() const {
    const QSize horizontal{300, fontMetrics().height() + 8};
    return orientation_ == Qt::Horizontal ? horizontal : horizontal.transposed();
}

// Callers must ensure upper > lower. In marquee mode the result can exceed 1.
double CTextProgressCtrl::fraction() const {
    const double span = static_cast<double>(range_.upper) - range_.lower;
    return (static_cast<double>(position_) - range_.lower) / span;
}

void CTextProgressCtrl::paintEvent(QPaintEvent* /*event*/) {
    // Skipping here also avoids the division by zero in fraction().
    if (range_.lower >= range_.upper) {
        return;
    }
    QPainter painter(this);
    // The edge as a fill under the inside rather than a drawn outline: an outline is one device
    // pixel wide, and at a pixel ratio above 1 the last rows and columns would go unpainted.
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    // The one-pixel border left visible from the Dark fill.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (inner.isEmpty()) {
        return;
    }

    const bool horizontal = orientation_ == Qt::Horizontal;
    const int length = horizontal ? inner.width() : inner.height();
    // Example: length 200 at fraction 0.6 gives 120. In marquee mode at position 120 of 0..100
    // with a 20 percent block, the far edge is 240 and the start 200, so the clamp below leaves an
    // empty block.
    const auto farEdge = static_cast<long long>(std::lround(fraction() * length));
    long long start = 0;
    if (marquee_) {
        start = farEdge - std::lround(static_cast<double>(length) * marqueeBlock_ / 100.0);
    }
    // Clamping keeps the fill inside the frame when the marquee block hangs over either end.
    const int from = static_cast<int>(std::clamp<long long>(start, 0, length));
    const int to = static_cast<int>(std::clamp<long long>(farEdge, 0, length));
    // Horizontal bars fill from the left, vertical ones from the bottom.
    const QRect filled =
        horizontal ? QRect(inner.left() + from, inner.top(), to - from, inner.height())
                   : QRect(inner.left(), inner.bottom() + 1 - to, inner.width(), to - from);

    // Background first, so the bar and text are drawn over it.
    painter.fillRect(inner, backgroundColor());
    painter.fillRect(filled, barColor());
    paintText(painter, inner, filled);
}

void CTextProgressCtrl::paintText(QPainter& painter, const QRect& inner,
                                  const QRect& filled) const {
    const QString text = paintedText();
    if (text.isEmpty()) {
        return;
    }
    const bool horizontal = orientation_ == Qt::Horizontal;
    // Lay the text out along the bar; a vertical bar turns the painter so that the text
    // reads from the bottom up.
    QRect textRect = horizontal ? inner : QRect(0, 0, inner.height(), inner.width());
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    switch (alignment_) {
        case TextAlignment::Left:
            textRect.adjust(kLeftTextInset, 0, 0, 0);
            flags |= Qt::AlignLeft;
            break;
        case TextAlignment::Right:
            textRect.adjust(0, 0, -kRightTextInset, 0);
            flags |= Qt::AlignRight;
            break;
        case TextAlignment::Centre:
            flags |= Qt::AlignHCenter;
            break;
    }

    // The regions are in widget coordinates, which holds because the clip is set before the
    // painter is translated and rotated.
    const std::pair<QRegion, QColor> passes[] = {
        {QRegion(inner).subtracted(QRegion(filled)), textColor()},
        {QRegion(filled), textOnBarColor()},
    };
    for (const auto& [region, color] : passes) {
        // A region is empty when the bar is at either end; skipping it avoids clipping to nothing.
        if (region.isEmpty()) {
            continue;
        }
        // save/restore undoes each pass's clip and rotation before the next pass.
        painter.save();
        painter.setClipRegion(region);
        if (!horizontal) {
            painter.translate(inner.left(), inner.bottom() + 1);
            painter.rotate(-90);
        }
        painter.setPen(color);
        painter.drawText(textRect, flags, text);
        painter.restore();
    }
}

}  // namespace qvx
