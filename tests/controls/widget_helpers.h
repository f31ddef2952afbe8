// Small helpers the widget tests share: painting a widget into an image, sending mouse events,
// and reading the values a signal carried.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>

#include <vector>

namespace qvx::testing {

// Paints only what the widget's own paint event draws, over an image filled with `fill`.
inline QImage paintWidget(QWidget& widget, QColor fill = Qt::magenta) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(fill);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The same at `ratio` device pixels a point, as on a desktop scaled by that much.
inline QImage paintWidgetAt(QWidget& widget, qreal ratio, QColor fill = Qt::magenta) {
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Paints the widget as it appears on screen, background and children included.
inline QImage grabWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A press, a move with the left button held, or the release of the left button.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPoint position) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(position), widget.mapToGlobal(QPointF(position)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The first argument of every emission, as ints.
inline std::vector<int> intArguments(const QSignalSpy& spy) {
    std::vector<int> values;
    for (const QList<QVariant>& arguments : spy) {
        values.push_back(arguments.at(0).toInt());
    }
    return values;
}

}  // namespace qvx::testing
