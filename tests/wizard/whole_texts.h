// Checks that a window's texts show whole: at the system font and at larger ones, every label
// and button lies where it can be seen, a label that wraps has the lines it needs, any other
// label its one line, a button room for its text.
#pragma once

#include <QRect>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvx {
class CChildDialogExDemoDlg;
}

namespace qvx::test {

QRect placedIn(const QWidget& window, const QWidget& widget);

// Runs `check` with the application's font at each factor of its size, then puts it back.
void atFontSizes(std::initializer_list<qreal> factors, const std::function<void(qreal)>& check);

// A text shows whole where it lies inside `visible` (in `window`'s coordinates) and a label
// that wraps has the height its lines need at its width, any other label its one line, a push
// button room for its text between the style's margins (a small button such as "..." may be
// narrower than the style's usual button), and a check box or radio button its size hint.
void expectWholeText(const QWidget& window, const QRect& visible, const QWidget& widget,
                     const std::string& where);

// The shown labels, buttons, check boxes and radio buttons with a text, of `parent` and below.
std::vector<const QWidget*> shownTexts(const QWidget& parent);

// Every shown text of `panel` lies inside the window's width (the page may scroll down, never
// sideways) and shows whole.
void expectPageTextsWhole(CChildDialogExDemoDlg& wizard, const QWidget& panel,
                          const std::string& where);

std::string atFactor(const char* what, qreal factor);

}  // namespace qvx::test
