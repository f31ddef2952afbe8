/*
 * Paints the placeholder landscape once into a 199 x 151 RGB32 image and hands out copies of it.
 * drawPlaceholder clips to the area inside a one-pixel border and paints back to front: sky
 * gradient, sun, two clouds, two hills, then the meadow, so each later shape covers the earlier
 * ones. It then turns clipping and antialiasing off to draw the grey frame on the outermost
 * pixels. The helpers work in the image's own pixel coordinates, which are fixed for this size.
 */
#include "carving/thumbs/placeholder_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qvx {
namespace {

void drawSky(QPainter& painter, const QRectF& area) {
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0.0, QColor(88, 158, 222));
    sky.setColorAt(1.0, QColor(196, 226, 246));
    painter.fillRect(area, sky);
}

void drawSun(QPainter& painter) {
    painter.setPen(QPen(QColor(236, 150, 30), 2));
    painter.setBrush(QColor(255, 214, 60));
    painter.drawEllipse(QPointF(154, 34), 15, 15);
}

// Three overlapping ellipses and a rectangle that closes their flat bottom, with every offset and
// radius multiplied by scale around `at`; at scale 0.7 the middle puff has radii of 9.8 and 7.7.
void drawCloud(QPainter& painter, QPointF at, qreal scale) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 252));
    painter.drawEllipse(at + QPointF(-14, 2) * scale, 12 * scale, 8 * scale);
    painter.drawEllipse(at + QPointF(0, -4) * scale, 14 * scale, 11 * scale);
    painter.drawEllipse(at + QPointF(15, 2) * scale, 12 * scale, 8 * scale);
    painter.drawRect(QRectF(at + QPointF(-14, 2) * scale, at + QPointF(15, 10) * scale));
}

// A closed mound from (left, 112) up to (peakX, peakY) and back down to (right, 112); the control
// points keep the outline level at the peak. Ends outside the image, such as -20 or 230, are cut
// off by the clip.
void drawHill(QPainter& painter, qreal left, qreal peakX, qreal peakY, qreal right, QColor colour) {
    QPainterPath hill;
    hill.moveTo(left, 112);
    hill.cubicTo(left + (peakX - left) * 0.5, peakY, peakX, peakY, peakX, peakY);
    hill.cubicTo(peakX, peakY, peakX + (right - peakX) * 0.5, peakY, right, 112);
    hill.closeSubpath();
    painter.setPen(QPen(colour.darker(125), 1));
    painter.setBrush(colour);
    painter.drawPath(hill);
}

// Drawn after the hills so that its wavy top edge, near y 100 to 116, hides their flat base at y
// 112.
void drawMeadow(QPainter& painter, const QRectF& area) {
    QPainterPath meadow;
    meadow.moveTo(area.left(), 108);
    meadow.cubicTo(60, 100, 130, 116, area.right(), 104);
    meadow.lineTo(area.bottomRight());
    meadow.lineTo(area.bottomLeft());
    meadow.closeSubpath();
    QLinearGradient grass(QPointF(0, 100), QPointF(0, area.bottom()));
    grass.setColorAt(0.0, QColor(110, 186, 72));
    grass.setColorAt(1.0, QColor(52, 128, 40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(grass);
    painter.drawPath(meadow);
}

QImage drawPlaceholder() {
    QImage picture(kPlaceholderWidth, kPlaceholderHeight, QImage::Format_RGB32);
    // A failed allocation gives a null image, which is returned unpainted.
    if (picture.isNull()) {
        return picture;
    }
    const QRectF inside(1, 1, kPlaceholderWidth - 2, kPlaceholderHeight - 2);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the sky, hills and meadow off the one-pixel border that the frame uses.
    painter.setClipRect(inside);
    drawSky(painter, inside);
    drawSun(painter);
    drawCloud(painter, QPointF(46, 32), 1.0);
    drawCloud(painter, QPointF(104, 54), 0.7);
    drawHill(painter, -20, 62, 66, 130, QColor(140, 96, 58));
    drawHill(painter, 70, 150, 74, 230, QColor(166, 118, 72));
    drawMeadow(painter, inside);
    // The frame lies outside the clip, so clipping is turned off; without antialiasing, the
    // rectangle from (0, 0) to (198, 150) covers exactly the edge pixels.
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(150, 150, 150));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, kPlaceholderWidth - 1, kPlaceholderHeight - 1);
    return picture;
}

}  // namespace

QImage PlaceholderPicture() {
    // A function-local static is drawn on the first call only, and the language makes that first
    // initialisation safe when several threads call at once.
    static const QImage drawing = drawPlaceholder();
    return drawing;
}

}  // namespace qvx
