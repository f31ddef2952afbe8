/*
 * Draws the program's emblem on a 32-unit grid scaled to the target box, and uses it in two
 * places. applicationIcon() renders it into transparent pixmaps of five sizes gathered in one
 * QIcon. paintSplashBackground() fills an area with a vertical gradient and draws the emblem at
 * its left. Both go through drawEmblem(), so a change to the picture reaches the icon and the
 * splash together.
 */
#include "wizard/app_art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qvx {
namespace {

// A memory card with a magnifying glass over it: what the program looks into.
void drawEmblem(QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    // One grid unit is a 32nd of the box's width, and the height is never read, so a box that is
    // not square still gets a square emblem anchored at its top-left.
    const qreal u = box.width() / 32.0;
    QPainterPath card;
    card.moveTo(box.left() + 6 * u, box.top() + 2 * u);
    card.lineTo(box.left() + 20 * u, box.top() + 2 * u);
    card.lineTo(box.left() + 26 * u, box.top() + 8 * u);
    card.lineTo(box.left() + 26 * u, box.top() + 28 * u);
    card.lineTo(box.left() + 6 * u, box.top() + 28 * u);
    card.closeSubpath();
    painter.setPen(QPen(QColor(30, 60, 120), 1.5 * u));
    painter.setBrush(QColor(70, 120, 200));
    painter.drawPath(card);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 200, 80));
    for (int i = 0; i < 4; ++i) {
        painter.drawRect(QRectF(box.left() + (9 + 4 * i) * u, box.top() + 5 * u, 2.5 * u, 5 * u));
    }
    // The handle is drawn before the lens, so the lens's translucent fill lies over the handle's
    // inner end.
    painter.setPen(QPen(QColor(20, 20, 20), 3 * u, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(box.left() + 21 * u, box.top() + 22 * u),
                     QPointF(box.left() + 29 * u, box.top() + 30 * u));
    painter.setPen(QPen(QColor(20, 20, 20), 2 * u));
    painter.setBrush(QColor(220, 240, 255, 200));
    painter.drawEllipse(QPointF(box.left() + 16 * u, box.top() + 17 * u), 7 * u, 7 * u);
}

}  // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new QPixmap's content is undefined, so it is cleared to transparent before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawEmblem(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void paintSplashBackground(QPainter& painter, QRect area, int emblemSide) {
    QLinearGradient sky(0, area.top(), 0, area.bottom());
    sky.setColorAt(0, QColor(40, 80, 150));
    sky.setColorAt(1, QColor(241, 244, 250));
    painter.fillRect(area, sky);
    // For a 300-pixel-high area and emblemSide 120, the emblem starts 30 pixels from the left and
    // 90 from the top.
    drawEmblem(painter,
               QRectF(area.left() + emblemSide / 4.0,
                      area.top() + (area.height() - emblemSide) / 2.0, emblemSide, emblemSide));
}

}  // namespace qvx
