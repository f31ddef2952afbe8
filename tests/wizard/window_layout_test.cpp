// The wizard on a small screen: the page scrolls while the buttons that walk it stay in view.
// At the system font and at twice its size every text shows whole: the notices', the search
// page's, the guidance line's and the names of a disk's details.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "controls/text_progress_ctrl.h"
#include "gated_card_search.h"
#include "whole_texts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/notices.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

using test::atFactor;
using test::atFontSizes;
using test::expectPageTextsWhole;
using test::expectWholeText;
using test::placedIn;
using test::shownTexts;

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
    for (const auto& [name, make] : notices) {
        int systemWidth = 0;
        atFontSizes({1.0, 2.0}, [&, name = name, make = make](qreal factor) {
            const std::unique_ptr<QDialog> notice = make();
            notice->show();
            QCoreApplication::processEvents();
            for (const QWidget* text : shownTexts(*notice)) {
                expectWholeText(*notice, notice->rect(), *text, atFactor(name, factor));
            }
            if (factor == 1.0) {
                systemWidth = notice->width();
            } else {
                EXPECT_GT(notice->width(), systemWidth) << name << ": a larger font widens it";
            }
        });
    }
}

// Every label and button of the search page shows whole inside the page's visible area: no
// text pushes the page wider than the window (a scroll bar to read a counter), none is cut.
TEST(WindowLayout, SearchPageShowsItsTextsWholeAtEveryFontSize) {
    atFontSizes({1.0, 2.0}, [](qreal factor) {
        test::GatedCardSearch search;
        CChildDialogExDemoDlg& wizard = *search.wizard;
        search.startEntireDiskSearch();
        search.waitForPictures(3);
        test::processEventsUntil([&] { return search.source->waiting() > 0; });
        expectPageTextsWhole(wizard, *wizard.searchPanel(), atFactor("while searching", factor));
        const CTextProgressCtrl* bar = wizard.searchPanel()->progressBar();
        EXPECT_GE(bar->height(), bar->sizeHint().height()) << factor << " x: the bar's text";

        search.source->open();
        test::processEventsUntil([&] { return !wizard.searchRunning(); });
        expectPageTextsWhole(wizard, *wizard.searchPanel(), atFactor("after the search", factor));
    });
}

// The disk page's and the criteria page's texts show whole (the latter under each criterion),
// and the guidance line at the bottom gets the lines its text needs on every page before the
// search, the longest (Sectors in Partition) included, at twice the font too.
TEST(WindowLayout, FirstPagesAndStatusLineShowTheirTextsWholeAtEveryFontSize) {
    atFontSizes({1.0, 2.0}, [](qreal factor) {
        test::GatedCardSearch search;
        CChildDialogExDemoDlg& wizard = *search.wizard;
        const QLabel* status = nullptr;
        for (const QLabel* label : wizard.findChildren<QLabel*>()) {
            if (label->text() == wizard.statusLine() && label->wordWrap()) {
                status = label;
            }
        }
        ASSERT_NE(status, nullptr);
        const auto expectWhole = [&](const char* page) {
            QCoreApplication::processEvents();
            expectWholeText(wizard, wizard.rect(), *status, atFactor(page, factor));
            const QWidget& panel = wizard.wizardPage() == CChildDialogExDemoDlg::DiskPage
                                       ? static_cast<const QWidget&>(*wizard.diskPanel())
                                       : *wizard.criteriaPanel();
            expectPageTextsWhole(wizard, panel, atFactor(page, factor));
        };
        expectWhole("disk page");
        ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
        test::click(wizard.nextButton());
        CriteriaPanel* criteria = wizard.criteriaPanel();
        test::click(criteria->entireDiskButton());
        expectWhole("Entire Disk");
        test::click(criteria->sectorRangeButton());
        expectWhole("Sector Range");
        test::click(criteria->sectorsInPartitionButton());
        expectWhole("Sectors in Partition");
        search.source->open();
    });
}

// The names of a disk's details show whole at any font (their column was a fixed 242 pixels,
// too narrow at twice the font), and a value too long for its column, such as an image's path,
// can still be read whole in its tooltip.
TEST(WindowLayout, DiskDetailsShowTheirNamesWholeAtEveryFontSize) {
    DiskDescriptor disk;
    disk.Index = 1;
    disk.MediaType = kDiskImageMedia;
    disk.Model = "card.img";
    disk.DeviceID = "/home/someone/Pictures/recovered cards/2024 holiday/card of the camera.img";
    disk.PNPDeviceID = disk.DeviceID;
    atFontSizes({1.0, 2.0}, [&](qreal factor) {
        DiskPanel panel;
        panel.resize(860, 520);
        panel.show();
        QCoreApplication::processEvents();
        panel.showDetails(&disk);
        QTreeWidget* details = panel.detailsList();
        const int textMargins =
            2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
        ASSERT_EQ(details->topLevelItemCount(), 14);
        for (int row = 0; row < details->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = details->topLevelItem(row);
            EXPECT_LE(details->fontMetrics().horizontalAdvance(item->text(0)) + textMargins,
                      details->columnWidth(0))
                << factor << " x: \"" << item->text(0).toStdString() << "\" is cut";
            EXPECT_EQ(item->toolTip(1), item->text(1));
        }
        EXPECT_GT(details->columnWidth(1), details->columnWidth(0)) << "the values get the rest";
    });
}

}  // namespace
}  // namespace qvx
