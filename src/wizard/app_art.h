// The program's pictures, drawn in code so that nothing but the executable has to be found:
// the window icon and the splash's background.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>

class QPainter;

namespace qvx {

QIcon applicationIcon();

// The splash's background: the sky that fades to the page colour, with the emblem in a square
// of `emblemSide` at the left, centred in height.
void paintSplashBackground(QPainter& painter, QRect area, int emblemSide);

}  // namespace qvx
