// A desktop without an application for what the wizard hands it: Help, an opened picture and
// "Open Containing Folder" each end with a message that names what could not be opened; so does
// a containing folder that does not exist yet.
#include <QPushButton>

#include <gtest/gtest.h>

#include "gated_card_search.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

TEST(WizardFailedOpen, SaysWhatCouldNotBeOpenedWithItsPath) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    search.prompts.desktopOpens = false;
    search.source->open();
    // The opened copy goes to the log folder: one of the test's own, not the system's.
    wizard.diskPanel()->setLogFolder(QString::fromStdString(search.dir.path().string()));

    struct Case {
        const char* what;
        std::function<void()> act;
        const char* pathPart;  // of the path the message names
    };
    const Case cases[] = {
        {"Help", [&] { wizard.OnHelp(); }, "guide/index.html"},
        {"a picture",
         [&] {
             search.startEntireDiskSearch();
             test::processEventsUntil([&] { return !wizard.searchRunning(); });
             wizard.OnOpenPicture(0);
             test::processEventsUntil([&] { return !search.prompts.failedOpens.empty(); });
         },
         "QVXC0"},
        {"Open Containing Folder", [&] { test::click(wizard.searchPanel()->openFolderButton()); },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        search.prompts.failedOpens.clear();
        search.prompts.messages.clear();
        c.act();
        ASSERT_EQ(search.prompts.failedOpens.size(), 1u);
        const QString path = search.prompts.failedOpens.front().toLocalFile();
        EXPECT_TRUE(path.contains(QString::fromUtf8(c.pathPart))) << path.toStdString();
        ASSERT_EQ(search.prompts.messages.size(), 1);
        EXPECT_TRUE(search.prompts.messages.front().contains(path))
            << search.prompts.messages.front().toStdString();
    }
}

// "Open Containing Folder" before anything was saved into a destination still to be made: the
// click is answered with a message that names the folder, and nothing is handed to the desktop.
TEST(WizardFailedOpen, ContainingFolderNotMadeYetIsToldNotIgnored) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    search.source->open();
    search.startEntireDiskSearch();
    test::processEventsUntil([&] { return !wizard.searchRunning(); });
    const QString folder = QString::fromStdString((search.dir / "not made yet").string());
    wizard.criteriaPanel()->destinationBox()->setText(folder);
    search.prompts.messages.clear();

    test::click(wizard.searchPanel()->openFolderButton());

    EXPECT_TRUE(search.prompts.opened.empty());
    EXPECT_TRUE(search.prompts.failedOpens.empty());
    ASSERT_EQ(search.prompts.messages.size(), 1);
    EXPECT_TRUE(search.prompts.messages.front().contains(folder))
        << search.prompts.messages.front().toStdString();
}

}  // namespace
}  // namespace qvx
