// The look shared by the wizard's pages and notices.
#pragma once

#include <QColor>

class QWidget;

namespace qvx {

// Every page and notice is drawn on this colour.
inline constexpr QColor kPageColor{241, 244, 250};

// Gives `widget` the page colour as its background.
void usePageBackground(QWidget* widget);

}  // namespace qvx
