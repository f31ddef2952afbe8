/*
 * Sets a widget's Window palette role to the page colour.
 */
#include "wizard/page_style.h"

#include <QPalette>
#include <QWidget>

namespace qvx {

void usePageBackground(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, kPageColor);
    widget->setPalette(palette);
    // Without auto-fill, a child widget does not paint its Window colour.
    widget->setAutoFillBackground(true);
}

}  // namespace qvx
