// Stop during a search: the search ends at the next reading window, keeps what it found and
// shows the completion notice; the window stays responsive meanwhile.
#include <QPushButton>

#include <gtest/gtest.h>

#include "gated_card_search.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

TEST(WizardStop, EndsTheSearchAndKeepsThePicturesFound) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    search.startEntireDiskSearch();

    // The first window's pictures arrive while the search waits at the gate.
    search.waitForPictures(3);
    auto* stop = wizard.searchPanel()->stopButton();
    test::click(stop);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(search.prompts.completionNotices, 0);
    search.source->open();

    test::processEventsUntil([&] { return search.prompts.completionNotices == 1; });
    EXPECT_FALSE(wizard.searchRunning());
    // Only the pictures finished in the first window: the one the closing header started is
    // still open when the stop comes and is dropped; the copy after the gate and the Thorough
    // pass are never reached.
    EXPECT_EQ(test::galleryNames(wizard),
              (QStringList{"VOKA00001.jpg", "VOKA00002.png", "VOKA00003.jpg"}));
    EXPECT_EQ(wizard.statusLine(), QString::fromUtf8(texts::kSearchDoneStatus));
    EXPECT_TRUE(wizard.backButton()->isEnabled());
    EXPECT_TRUE(wizard.searchPanel()->openFolderButton()->isVisible());
}

}  // namespace
}  // namespace qvx
