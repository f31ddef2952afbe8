// The program's pictures, drawn in code so that nothing but the executable has to be found:
// the window icon and the splash picture.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace qvx {

QIcon applicationIcon();
QPixmap splashPicture(QSize size);

}  // namespace qvx
