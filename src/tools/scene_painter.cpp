/*
 * Paints one of five scene kinds into a black-filled RGB32 QImage with an antialiased QPainter,
 * then adds per-pixel grain. A single SeededRandom, seeded once, drives every choice in the order
 * things are drawn, so equal arguments repeat the same sequence of draws. Inserting or reordering
 * a draw shifts every later value. Each scene covers the whole area first and layers shapes on
 * top, sized as fractions of the width and height so any size works.
 */
#include "tools/scene_painter.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include "tools/seeded_random.h"

namespace qvx::tools {
namespace {

// Draws red, green and blue in that order, each in [low, high].
QColor randomColour(SeededRandom& random, int low = 0, int high = 255) {
    return QColor(random.between(low, high), random.between(low, high), random.between(low, high));
}

void fillVertical(QPainter& painter, QRectF area, QColor top, QColor bottom) {
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(area, gradient);
}

// A ridge line across the picture at about `baseline`, filled down to the bottom edge.
void paintRidge(QPainter& painter, SeededRandom& random, QSizeF size, double baseline,
                double roughness, const QBrush& fill) {
    // The polygon runs from the bottom-left corner through steps + 1 evenly spaced ridge points to
    // the bottom-right corner, so it closes along the bottom edge. Example: 6 steps on a 600-pixel
    // width put points at x = 0, 100, ..., 600, each within roughness of baseline.
    QPolygonF ridge;
    ridge << QPointF(0, size.height());
    const int steps = random.between(6, 14);
    for (int i = 0; i <= steps; ++i) {
        const double x = size.width() * i / steps;
        ridge << QPointF(x, baseline + random.between(-roughness, roughness));
    }
    ridge << QPointF(size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(ridge);
}

void paintSun(QPainter& painter, QPointF centre, double radius, QColor core) {
    // A halo three times the radius fades from the core colour to alpha 120 at 30% and to
    // transparent at its rim; the solid disc is drawn on top.
    QRadialGradient glow(centre, radius * 3);
    glow.setColorAt(0, core);
    glow.setColorAt(0.3, QColor(core.red(), core.green(), core.blue(), 120));
    glow.setColorAt(1, QColor(core.red(), core.green(), core.blue(), 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius * 3, radius * 3);
    painter.setBrush(core);
    painter.drawEllipse(centre, radius, radius);
}

void paintClouds(QPainter& painter, SeededRandom& random, QSizeF size, int count) {
    painter.setPen(Qt::NoPen);
    for (int c = 0; c < count; ++c) {
        // Clouds sit in the top 5 to 35% of the height. Each is six translucent puffs, 1.6 times
        // as wide as tall, scattered around its centre by up to 1.2 times its scale.
        const QPointF centre(random.between(0.0, size.width()),
                             random.between(0.05, 0.35) * size.height());
        const double scale = random.between(0.04, 0.12) * size.width();
        for (int puff = 0; puff < 6; ++puff) {
            painter.setBrush(QColor(255, 255, 255, random.between(90, 200)));
            const QPointF offset(random.between(-1.2, 1.2) * scale,
                                 random.between(-0.3, 0.3) * scale);
            const double r = random.between(0.3, 0.7) * scale;
            painter.drawEllipse(centre + offset, r * 1.6, r);
        }
    }
}

void paintLandscape(QPainter& painter, SeededRandom& random, QSizeF size) {
    const double h = size.height();
    fillVertical(painter, QRectF(QPointF(0, 0), size), QColor(40, 90, random.between(170, 230)),
                 QColor(200, 225, 245));
    paintSun(painter, QPointF(random.between(0.1, 0.9) * size.width(), 0.18 * h), 0.04 * h,
             QColor(255, 250, 220));
    paintClouds(painter, random, size, random.between(3, 8));
    // The ridges are painted back to front, each over the one before: far grey-blue hills, then
    // nearer green ones, then the meadow.
    paintRidge(painter, random, size, 0.45 * h, 0.12 * h, QColor(110, 120, 150));
    paintRidge(painter, random, size, 0.58 * h, 0.06 * h, QColor(96, 120, 70));
    QLinearGradient meadow(QPointF(0, 0.65 * h), QPointF(0, h));
    meadow.setColorAt(0, QColor(90, 150, 60));
    meadow.setColorAt(1, QColor(50, 110, 30));
    paintRidge(painter, random, size, 0.68 * h, 0.03 * h, meadow);
    // Trees: dark triangles on trunks, smaller towards the horizon.
    for (int t = random.between(4, 14); t > 0; --t) {
        const double x = random.between(0.0, size.width());
        const double base = random.between(0.62, 0.95) * h;
        // Trees grow with their base's distance below mid-height: a base at 0.62 h gives a height
        // of 0.06 h, and one at 0.95 h gives 0.225 h. The trunk is 8% of that wide and 20% tall,
        // and the crown is a triangle from 15% above the base to the top.
        const double height = (base / h - 0.5) * 0.5 * h;
        painter.setBrush(QColor(80, 55, 35));
        painter.drawRect(
            QRectF(x - height * 0.04, base - height * 0.2, height * 0.08, height * 0.2));
        painter.setBrush(QColor(30, random.between(70, 100), 35));
        painter.drawPolygon(QPolygonF{QPointF(x - height * 0.25, base - height * 0.15),
                                      QPointF(x + height * 0.25, base - height * 0.15),
                                      QPointF(x, base - height)});
    }
}

void paintSunset(QPainter& painter, SeededRandom& random, QSizeF size) {
    const double h = size.height();
    // The horizon falls between 55 and 70% of the height; the sky gradient covers only the area
    // above it.
    const double horizon = random.between(0.55, 0.7) * h;
    QLinearGradient sky(QPointF(0, 0), QPointF(0, horizon));
    sky.setColorAt(0, QColor(40, 30, random.between(80, 120)));
    sky.setColorAt(0.6, QColor(200, 80, random.between(60, 110)));
    sky.setColorAt(1, QColor(255, random.between(150, 190), 80));
    painter.fillRect(QRectF(0, 0, size.width(), horizon), sky);
    const QPointF sun(random.between(0.2, 0.8) * size.width(), horizon - 0.05 * h);
    paintSun(painter, sun, 0.06 * h, QColor(255, 220, 150));
    fillVertical(painter, QRectF(0, horizon, size.width(), h - horizon), QColor(120, 60, 70),
                 QColor(20, 20, 50));
    // The sun's reflection: broken bright strokes on the water.
    painter.setPen(Qt::NoPen);
    // A stroke is drawn every 1.2% of the height. Its spread is 0.008 h at the horizon and grows
    // by 0.4 times the distance below it; the stroke's width is 0.4 to 2 times the spread.
    for (double y = horizon; y < h; y += 0.012 * h) {
        const double spread = (y - horizon + 0.02 * h) * 0.4;
        painter.setBrush(QColor(255, 200, 130, random.between(60, 160)));
        painter.drawRect(QRectF(sun.x() - spread * random.between(0.2, 1.0), y,
                                spread * random.between(0.4, 2.0), 0.004 * h));
    }
    paintRidge(painter, random, size, horizon - 0.02 * h, 0.02 * h, QColor(30, 20, 40));
}

void paintTown(QPainter& painter, SeededRandom& random, QSizeF size) {
    const double h = size.height();
    fillVertical(painter, QRectF(QPointF(0, 0), size), QColor(5, 10, 35), QColor(40, 40, 80));
    painter.setPen(Qt::NoPen);
    // 200 stars in the upper half, each with a radius of 0.05 to 0.2% of the height and a random
    // brightness.
    for (int s = 0; s < 200; ++s) {
        painter.setBrush(QColor(255, 255, 230, random.between(60, 255)));
        const double r = random.between(0.0005, 0.002) * h;
        painter.drawEllipse(
            QPointF(random.between(0.0, size.width()), random.between(0.0, 0.5) * h), r, r);
    }
    double x = 0;
    // Buildings are laid side by side from the left until x passes the width, so the last one may
    // reach past the right edge.
    while (x < size.width()) {
        const double width = random.between(0.04, 0.12) * size.width();
        const double top = random.between(0.3, 0.7) * h;
        painter.setBrush(randomColour(random, 15, 45));
        painter.drawRect(QRectF(x, top, width, h - top));
        // Window cells are at least 2 pixels. Rows step by two cells and columns by 1.8, and
        // between(0, 2) == 0 lights each window with a one-in-three chance.
        const double cell = std::max(2.0, 0.012 * h);
        for (double wy = top + cell; wy < h - cell; wy += cell * 2) {
            for (double wx = x + cell; wx < x + width - cell; wx += cell * 1.8) {
                if (random.between(0, 2) == 0) {
                    painter.setBrush(QColor(255, random.between(190, 240), 120));
                    painter.drawRect(QRectF(wx, wy, cell, cell));
                }
            }
        }
        x += width;
    }
}

void paintMeadow(QPainter& painter, SeededRandom& random, QSizeF size) {
    const double h = size.height();
    fillVertical(painter, QRectF(0, 0, size.width(), 0.3 * h), QColor(120, 170, 230),
                 QColor(210, 230, 250));
    fillVertical(painter, QRectF(0, 0.3 * h, size.width(), 0.7 * h), QColor(100, 160, 60),
                 QColor(40, 100, 30));
    painter.setPen(Qt::NoPen);
    const int flowers = random.between(150, 400);
    for (int f = 0; f < flowers; ++f) {
        const double y = random.between(0.32, 1.0) * h;
        // Flower size grows with y, so nearer flowers look larger: r is 0.00384 h at the top of
        // the grass (0.32 h) and nears 0.012 h at the bottom edge.
        const double r = (y / h) * 0.012 * h;
        const QPointF centre(random.between(0.0, size.width()), y);
        painter.setBrush(randomColour(random, 150, 255));
        for (int petal = 0; petal < 5; ++petal) {
            // Five petals 72 degrees apart at distance r, then a yellow centre on top.
            const double angle = petal * 2 * M_PI / 5;
            painter.drawEllipse(centre + QPointF(std::cos(angle) * r, std::sin(angle) * r), r * 0.7,
                                r * 0.7);
        }
        painter.setBrush(QColor(250, 210, 40));
        painter.drawEllipse(centre, r * 0.5, r * 0.5);
    }
}

void paintShapes(QPainter& painter, SeededRandom& random, QSizeF size) {
    QLinearGradient background(QPointF(0, 0), QPointF(size.width(), size.height()));
    background.setColorAt(0, randomColour(random));
    background.setColorAt(1, randomColour(random));
    painter.fillRect(QRectF(QPointF(0, 0), size), background);
    painter.setPen(Qt::NoPen);
    for (int s = random.between(20, 60); s > 0; --s) {
        QColor colour = randomColour(random);
        colour.setAlpha(random.between(60, 220));
        painter.setBrush(colour);
        // Boxes may start up to 10% beyond the left or top edge, and each spans 2 to 30% of the
        // picture in each direction.
        const QRectF box(
            random.between(-0.1, 1.0) * size.width(), random.between(-0.1, 1.0) * size.height(),
            random.between(0.02, 0.3) * size.width(), random.between(0.02, 0.3) * size.height());
        // between(0, 2) picks an ellipse, a rectangle or a closed cubic curve with equal chance.
        switch (random.between(0, 2)) {
            case 0:
                painter.drawEllipse(box);
                break;
            case 1:
                painter.drawRect(box);
                break;
            default: {
                QPainterPath path(box.topLeft());
                path.cubicTo(box.topRight(), box.bottomLeft(), box.bottomRight());
                path.closeSubpath();
                painter.drawPath(path);
            }
        }
    }
}

void addGrain(QImage& image, SeededRandom& random, int grain) {
    if (grain <= 0) {
        return;
    }
    // Each channel takes bits % span minus grain, an offset in [-grain, grain], then divides that
    // digit away. Example: grain 8 gives span 17, so the three channels use 17^3 = 4913 of one
    // draw's range.
    const auto span = static_cast<std::uint64_t>(2 * grain + 1);
    for (int y = 0; y < image.height(); ++y) {
        // Reading rows as QRgb relies on the 32-bit Format_RGB32 that paintScene creates.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One draw gives three channel offsets.
            std::uint64_t bits = random.next();
            auto shift = [&](int channel) {
                const int delta = static_cast<int>(bits % span) - grain;
                bits /= span;
                return std::clamp(channel + delta, 0, 255);
            };
            const QRgb pixel = line[x];
            const int red = shift(qRed(pixel));
            const int green = shift(qGreen(pixel));
            const int blue = shift(qBlue(pixel));
            // qRgb writes the pixel back with full alpha.
            line[x] = qRgb(red, green, blue);
        }
    }
}

}  // namespace

QImage paintScene(Scene scene, QSize size, std::uint64_t seed, int grain) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds whatever the allocator left; edges drawn at fractional positions blend
    // with it, and the picture would differ from run to run.
    image.fill(Qt::black);
    // One generator serves the painting and then the grain, so the grain's values depend on how
    // many draws the scene used.
    SeededRandom random(seed);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF area(size);
        switch (scene) {
            case Scene::Landscape:
                paintLandscape(painter, random, area);
                break;
            case Scene::Sunset:
                paintSunset(painter, random, area);
                break;
            case Scene::Town:
                paintTown(painter, random, area);
                break;
            case Scene::Meadow:
                paintMeadow(painter, random, area);
                break;
            case Scene::Shapes:
                paintShapes(painter, random, area);
                break;
        }
    }
    addGrain(image, random, grain);
    return image;
}

}  // namespace qvx::tools
