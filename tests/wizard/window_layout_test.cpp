// The wizard on a small screen: the page scrolls while the buttons that walk it stay in view;
// the notices are as wide as their texts need, at the system font and at twice its size.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "gated_card_search.h"
#include "wizard/notices.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

QRect placedIn(const QWidget& window, const QWidget& widget) {
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

void expectButtonsInView(CChildDialogExDemoDlg& wizard, const char* page) {
    for (QPushButton* button :
         {wizard.helpButton(), wizard.aboutButton(), wizard.backButton(), wizard.nextButton()}) {
        const QRect placed = placedIn(wizard, *button);
        EXPECT_TRUE(button->isVisible()) << page << ": " << button->text().toStdString();
        EXPECT_TRUE(wizard.rect().contains(placed))
            << page << " at " << wizard.width() << " x " << wizard.height() << ": "
            << button->text().toStdString() << " at " << placed.x() << "," << placed.y();
        EXPECT_GE(button->width(), button->minimumSizeHint().width())
            << page << ": " << button->text().toStdString();
    }
}

TEST(WindowLayout, FitsTheScreenAndKeepsItsButtonsInView) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    EXPECT_LE(wizard.width(), 1024) << "the default size fits a 1024 x 768 screen";
    EXPECT_LE(wizard.height(), 768);

    QScrollArea* pages = wizard.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(pages, nullptr);
    wizard.resize(1024, 768);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pages->verticalScrollBar()->isVisible()) << "the disk page fits 1024 x 768";
    EXPECT_FALSE(pages->horizontalScrollBar()->isVisible());

    wizard.resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.size(), QSize(800, 600)) << "the window may be as small as the screen";
    expectButtonsInView(wizard, "disk page");
    EXPECT_TRUE(pages->isAncestorOf(wizard.diskPanel()));
    EXPECT_FALSE(pages->isAncestorOf(wizard.nextButton())) << "the buttons never scroll away";

    // The criteria page is the tallest: at 800 x 600 it scrolls rather than push the buttons out.
    ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
    test::click(wizard.nextButton());
    ASSERT_EQ(wizard.wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
    QCoreApplication::processEvents();
    expectButtonsInView(wizard, "criteria page");
    const QWidget* page = pages->widget();
    const bool scrolls = pages->verticalScrollBar()->maximum() > 0;
    EXPECT_TRUE(scrolls || page->height() >= page->minimumSizeHint().height())
        << "the page gets the room it needs or a scroll bar to reach it";
    search.source->open();
}

// Every text of the notice shows whole: a label that does not wrap gets its one line, a label
// that wraps gets the height its lines need at its width, and all of it lies inside the box.
void expectTextsFit(QDialog& notice, const char* name, qreal factor) {
    notice.show();
    QCoreApplication::processEvents();
    for (const QLabel* label : notice.findChildren<QLabel*>()) {
        if (label->isHidden() || label->text().isEmpty()) {
            continue;
        }
        const std::string text = label->text().left(40).toStdString();
        const QRect placed = placedIn(notice, *label);
        EXPECT_TRUE(notice.rect().contains(placed))
            << name << " at " << factor << " x: \"" << text << "\" at " << placed.x() << ","
            << placed.y() << " " << placed.width() << " x " << placed.height() << " in "
            << notice.width() << " x " << notice.height();
        EXPECT_GE(label->width(), label->minimumSizeHint().width())
            << name << " at " << factor << " x: \"" << text << "\"";
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << name << " at " << factor << " x: \"" << text << "\" loses lines";
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width())
                << name << " at " << factor << " x: \"" << text << "\" is cut";
        }
    }
}

TEST(WindowLayout, NoticesFitTheirTextsAtEveryFontSize) {
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> notices[] = {
        {"completion", [] { return std::make_unique<CMsgStand>(); }},
        {"completion with unreadable sectors",
         [] {
             return std::make_unique<CMsgStand>(
                 nullptr, QStringLiteral("1234567 sectors could not be read; the pictures in "
                                         "them may be missing or damaged."));
         }},
        {"destination", [] { return std::make_unique<CDestinationNotice>(); }},
    };
    const QFont system = QApplication::font();
    for (const auto& [name, make] : notices) {
        int systemWidth = 0;
        for (const qreal factor : {1.0, 2.0}) {
            QFont font = system;
            font.setPointSizeF(system.pointSizeF() * factor);
            QApplication::setFont(font);
            const std::unique_ptr<QDialog> notice = make();
            expectTextsFit(*notice, name, factor);
            if (factor == 1.0) {
                systemWidth = notice->width();
            } else {
                EXPECT_GT(notice->width(), systemWidth) << name << ": a larger font widens it";
            }
        }
    }
    QApplication::setFont(system);
}

}  // namespace
}  // namespace qvx
