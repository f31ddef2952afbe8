// A progress bar that paints its own bar and a text over it: the bar's text ("Completed ")
// followed by the percentage done. The text is drawn twice, clipped, so that it changes colour
// where the bar passes under it.
//
// Colours follow the widget's palette until they are set; setting an invalid QColor makes one
// follow the palette again. Every setter returns the previous setting (for colours: the previous
// set colour, or an invalid QColor when it followed the palette), so handing it back restores it.
// Nothing is painted while lower >= upper.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

namespace qvx {

class CTextProgressCtrl : public QWidget {
    Q_OBJECT

  public:
    // Where the text stands along the bar; on a vertical bar Left is the bottom.
    enum class TextAlignment : int { Left = 0, Centre = 1, Right = 2 };

    struct Range {
        int lower = 0;
        int upper = 100;
        bool operator==(const Range&) const = default;
    };

    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // The text painted before the percentage.
    void setText(const QString& text);
    QString text() const { return text_; }
    // The whole text the bar paints now: the text and, when shown, the percentage.
    QString paintedText() const;

    Range setRange(int lower, int upper);
    Range range() const { return range_; }
    // Positions below lower become lower; above upper (in marquee mode: above the marquee
    // bound) they become that bound.
    int setPos(int position);
    int offsetPos(int delta);
    int pos() const { return position_; }
    int setStep(int step);
    int step() const { return step_; }
    // Adds the step, wrapping around within [lower, upper]; returns the previous position.
    int stepIt();

    QColor setBarColor(const QColor& color);
    QColor setBackgroundColor(const QColor& color);
    QColor setTextColor(const QColor& color);
    QColor setTextOnBarColor(const QColor& color);
    // The colours in use now.
    QColor barColor() const;
    QColor backgroundColor() const;
    QColor textColor() const;
    QColor textOnBarColor() const;

    bool setShowPercentage(bool show);
    bool showsPercentage() const { return showPercentage_; }
    TextAlignment setTextAlignment(TextAlignment alignment);
    TextAlignment textAlignment() const { return alignment_; }

    // Marquee mode: a block of the given percent of the bar's length moves to and fro, one
    // position per timer tick (every intervalMs, 30 ms when it is 0). Switching the mode on or
    // off hides the percentage.
    int setMarqueeBlock(int percent);
    bool setMarquee(bool on, int intervalMs);
    bool isMarquee() const { return marquee_; }
    // One tick of the marquee: moves the block one position, turning at either end.
    void advanceMarquee();

    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return orientation_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int upperBound() const;
    int clamped(long long position) const;
    double fraction() const;
    void paintText(QPainter& painter, const QRect& inner, const QRect& filled) const;

    QString text_;
    Range range_;
    int position_ = 0;
    int step_ = 10;
    QColor barColor_;
    QColor backgroundColor_;
    QColor textColor_;
    QColor textOnBarColor_;
    bool showPercentage_ = true;
    TextAlignment alignment_ = TextAlignment::Centre;
    int marqueeBlock_ = 20;
    bool marquee_ = false;
    // Each bar keeps its own direction, so two bars in marquee mode never turn each other.
    int marqueeDirection_ = 1;
    Qt::Orientation orientation_ = Qt::Horizontal;
    QTimer* marqueeTimer_ = nullptr;
};

}  // namespace qvx
