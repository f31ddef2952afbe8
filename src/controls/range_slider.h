// A track with two thumbs that chooses a range [left, right] inside [minimum, maximum], for
// choosing the sectors of a search. The band between the thumbs can be dragged as a whole.
//
// Values are doubles so that sector counts beyond 2^31 fit (exactly up to 2^53); leftInt64()
// and rightInt64() give the owner whole sector numbers. Every change made by the user, and every
// correction made when the owner sets limits or a range that breaks the order, is reported by
// rangeChanged() before the call that caused it returns.
#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace qvx {

class CRangeSlider : public QWidget {
    Q_OBJECT

  public:
    // What rangeChanged() says moved.
    enum Change : int { LeftChanged = 0, RightChanged = 1, BothChanged = 2 };

    explicit CRangeSlider(QWidget* parent = nullptr);

    // Sets the track's limits, given in any order, then pulls the thumbs inside them.
    void setMinMax(double a, double b);
    // Places the thumbs, then pulls them inside the limits (reporting each thumb so moved).
    void setRange(std::int64_t left, std::int64_t right);
    // A sub-range drawn in light yellow where it overlaps the band (when shown).
    void setVisualMinMax(double a, double b);
    void setShowVisualRange(bool show);
    void setOrientation(Qt::Orientation orientation);
    // In inverted mode the track runs from the high value to the low one.
    void setInverted(bool inverted);

    // The values as the owner gave them (un-negated in inverted mode).
    double minimum() const;
    double maximum() const;
    double left() const;
    double right() const;
    // The thumbs rounded to whole numbers, for sector numbers of any size.
    std::int64_t leftInt64() const;
    std::int64_t rightInt64() const;

    Qt::Orientation orientation() const { return horizontal_ ? Qt::Horizontal : Qt::Vertical; }
    bool isInverted() const { return inverted_; }
    bool isDragging() const { return tracking_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // which is a Change: the left value, the right value, or both.
    void rangeChanged(int which);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    enum class Part { LeftThumb = 0, RightThumb = 1, Band = 2 };

    // Lengths along the track and across it, whatever the orientation.
    int alongLength() const;
    int acrossLength() const;
    int thumbWidth() const;
    int trackLength() const;
    // Pixel offset of a stored value from the track's start, rounded half up.
    int pixelOf(double value) const;
    int along(QPoint point) const;
    // A rectangle given along and across the track, turned to widget coordinates.
    QRect toWidget(int alongStart, int alongSize, int acrossStart, int acrossSize) const;
    QRect leftThumbRect() const;
    QRect rightThumbRect() const;
    QRect bandRect() const;

    void normalize();
    void dragTo(int mouseAlong);
    void paintThumb(QPainter& painter, const QRect& rect, bool pointsForward, bool raised) const;

    double minimum_ = 0.0;
    double maximum_ = 1.0;
    double left_ = 0.0;
    double right_ = 1.0;
    double visualMinimum_ = 0.0;
    double visualMaximum_ = 0.0;
    bool horizontal_ = true;
    bool showVisualRange_ = false;
    bool inverted_ = false;
    bool tracking_ = false;
    Part trackingPart_ = Part::LeftThumb;
    int clickOffset_ = 0;
};

}  // namespace qvx
