/*
 * Colours a label by changing one palette role at a time, and gives a plain label a link's look
 * and click. Both colour setters go through one helper that swaps the role in a copy of the
 * palette and returns the colour it replaced.
 */
#include "controls/color_static.h"

#include <QMouseEvent>

namespace qvx {

namespace {

// Works on a copy of the palette and sets the whole copy back; update() then repaints without
// waiting for another change.
QColor setRole(QLabel& label, QPalette::ColorRole role, const QColor& color) {
    QPalette colours = label.palette();
    const QColor previous = colours.color(role);
    colours.setColor(role, color);
    label.setPalette(colours);
    label.update();
    return previous;
}

}  // namespace

CColorStatic::CColorStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAutoFillBackground(true);
    setBackgroundColor(palette().color(QPalette::Button));
}

QColor CColorStatic::setBackgroundColor(const QColor& color) {
    return setRole(*this, QPalette::Window, color);
}

QColor CColorStatic::setTextColor(const QColor& color) {
    return setRole(*this, QPalette::WindowText, color);
}

QColor CColorStatic::backgroundColor() const {
    return palette().color(QPalette::Window);
}
QColor CColorStatic::textColor() const {
    return palette().color(QPalette::WindowText);
}

CLinkCur::CLinkCur(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
}

void CLinkCur::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only when the left button is released inside the label, so dragging off the
    // label first cancels it; any other release goes to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace qvx
