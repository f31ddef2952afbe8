// A text label with its own background and text colours; the background follows the palette's
// button colour until one is set. Setters return the colour used before and repaint at once.
#pragma once

#include <QColor>
#include <QLabel>

namespace qvx {

class CColorStatic : public QLabel {
    Q_OBJECT

  public:
    explicit CColorStatic(const QString& text = QString(), QWidget* parent = nullptr);

    QColor setBackgroundColor(const QColor& color);
    QColor setTextColor(const QColor& color);
    QColor backgroundColor() const;
    QColor textColor() const;
};

// A label that acts as a link: blue text and a hand cursor; a click emits clicked().
class CLinkCur : public QLabel {
    Q_OBJECT

  public:
    explicit CLinkCur(const QString& text = QString(), QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace qvx
