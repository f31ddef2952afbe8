// The wizard's keys as a Linux desktop has them.
#include <QTest>

#include <gtest/gtest.h>

#include "gated_card_search.h"
#include "wizard/disk_panel.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

// Ctrl+Q must ask the exit question once, and answering No must leave the window open.
TEST(WizardKeyboard, CtrlQAsksToExit) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    wizard.activateWindow();
    // Without an active window the key press would not reach the wizard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));

    search.prompts.answerYes = false;
    QTest::keyClick(&wizard, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(search.prompts.questions, QStringList{QString::fromUtf8(texts::kExitQuestion)});
    EXPECT_TRUE(wizard.isVisible()) << "No keeps the window";
}

TEST(WizardKeyboard, EnterInTheGalleryOpensTheSelectedPicture) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    // Opening the gate first lets the search run to the disk's end without stopping mid-disk.
    search.source->open();
    wizard.diskPanel()->setLogFolder(QString::fromStdString(search.dir.path().string()));
    search.startEntireDiskSearch();
    test::processEventsUntil([&] { return !wizard.searchRunning(); });

    CThumbsListCtrl* gallery = wizard.searchPanel()->gallery();
    gallery->setFocus();
    // Row 1 is the second General-pass picture, the PNG.
    gallery->setCurrentIndex(gallery->thumbnails()->index(1));
    QTest::keyClick(gallery, Qt::Key_Return);
    test::processEventsUntil([&] { return !search.prompts.opened.empty(); });
    ASSERT_EQ(search.prompts.opened.size(), 1u);
    const QString opened = search.prompts.opened.front().toLocalFile();
    EXPECT_TRUE(opened.endsWith(".png")) << opened.toStdString() << ": the second picture's copy";
    // The opened file must hold exactly the PNG's bytes as placed on the card.
    EXPECT_EQ(test::readFileBytes(opened.toStdString()), search.card.general.at(1).bytes);
}

}  // namespace
}  // namespace qvx
