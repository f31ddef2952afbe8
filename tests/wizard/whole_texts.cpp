/*
 * Checks that a window's texts fit, working in the window's own coordinates. shownTexts gathers
 * the visible labels and buttons that carry text, and placedIn maps each one's rectangle into the
 * window. expectWholeText then tests one widget against a visible area and against the size its
 * kind of text needs. expectPageTextsWhole runs this over a wizard page inside its scroll area,
 * letting the page reach downward but not sideways. atFontSizes repeats any such check with the
 * application font scaled, then puts the system font back.
 */
#include "whole_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

#include "wizard/wizard_window.h"

namespace qvx::test {

// Mapping the origin gives the widget's top-left corner in the window's coordinates, at any depth
// of nesting. The size is unchanged, since mapping moves a rectangle without scaling it.
QRect placedIn(const QWidget& window, const QWidget& widget) {
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// Each factor scales the saved system size, not the one set before it, so a 10 pt font at {1.0,
// 2.0} is checked at 10 pt and then at 20 pt.
void atFontSizes(std::initializer_list<qreal> factors, const std::function<void(qreal)>& check) {
    const QFont system = QApplication::font();
    for (const qreal factor : factors) {
        QFont font = system;
        font.setPointSizeF(system.pointSizeF() * factor);
        QApplication::setFont(font);
        check(factor);
    }
    QApplication::setFont(system);
}

void expectWholeText(const QWidget& window, const QRect& visible, const QWidget& widget,
                     const std::string& where) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    const auto* pushButton = qobject_cast<const QPushButton*>(&widget);
    // Callers pass widgets from shownTexts, which keeps only labels and buttons, so one of the two
    // casts is set.
    const QString text = label ? label->text() : button->text();
    // Failure messages name the place and at most the first 50 characters of the text.
    const std::string shown = where + ": \"" + text.left(50).toStdString() + "\"";
    const QRect placed = placedIn(window, widget);
    EXPECT_TRUE(visible.contains(placed))
        << shown << " at " << placed.x() << "," << placed.y() << " " << placed.width() << " x "
        << placed.height() << " outside " << visible.width() << " x " << visible.height();
    if (pushButton != nullptr) {
        // The style's margin, shared by both sides as its own size hint does.
        const int margins =
            pushButton->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, pushButton);
        EXPECT_GE(pushButton->width(),
                  pushButton->fontMetrics().horizontalAdvance(QString(text).remove('&')) + margins)
            << shown << " is cut";
        EXPECT_GE(pushButton->height(), pushButton->fontMetrics().height()) << shown << " is cut";
    } else if (label != nullptr && label->wordWrap()) {
        // A wrapping label may be narrower than its one-line width, but it needs the height its
        // wrapped lines take at the width it actually has.
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << shown;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << shown << " loses lines";
    } else {
        // Any other label, check box or radio button needs its full size hint in both directions.
        EXPECT_GE(widget.width(), widget.sizeHint().width()) << shown << " is cut";
        EXPECT_GE(widget.height(), widget.sizeHint().height()) << shown << " is cut";
    }
}

std::vector<const QWidget*> shownTexts(const QWidget& parent) {
    std::vector<const QWidget*> texts;
    for (const QWidget* widget : parent.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        // A widget that is neither a label nor a button gets an empty text and is left out.
        // findChildren searches every level below parent.
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (!text.isEmpty() && widget->isVisible()) {
            texts.push_back(widget);
        }
    }
    return texts;
}

void expectPageTextsWhole(CChildDialogExDemoDlg& wizard, const QWidget& panel,
                          const std::string& where) {
    // Lets pending layout requests run first, so the sizes measured are the laid-out ones.
    QCoreApplication::processEvents();
    // Only the wizard's direct child is taken, so a scroll area nested deeper inside a page cannot
    // be picked by mistake.
    auto* pages = wizard.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->horizontalScrollBar()->isVisible())
        << where << ": the page is wider than the window";
    const QRect viewport = placedIn(wizard, *pages->viewport());
    const QRect page = placedIn(wizard, *pages->widget());
    // Across, only the viewport's width counts. Down, the page's whole height counts, because it
    // can be scrolled. For example, a viewport at x 10 that is 780 wide, over a page at y -200
    // that is 900 high, gives x 10 to 789 and y -200 to 699.
    const QRect reachable(viewport.left(), page.top(), viewport.width(), page.height());
    for (const QWidget* text : shownTexts(panel)) {
        expectWholeText(wizard, reachable, *text, where);
    }
}

std::string atFactor(const char* what, qreal factor) {
    // to_string writes six decimals, so 2.0 becomes "2.000000" and then "2.00", which gives "disk
    // page at 2.00 x".
    return std::string(what) + " at " + std::to_string(factor).substr(0, 4) + " x";
}

}  // namespace qvx::test
