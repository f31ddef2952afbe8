// Folders typed as relative paths are taken from the home folder, never from the folder the
// program happened to be started in.
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>

#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "fixtures/temporary_home.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/folder_path.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

// HOME points at a fresh temp folder, so expected paths are built from h. Blank input stays empty,
// surrounding spaces and a trailing slash are dropped, "~" expands to home, and "." and ".." are
// resolved. An absolute path is only normalised. "~other" is not taken as another user's home but
// as a folder name under home.
TEST(DestinationPaths, TypedFoldersBecomeAbsoluteFromTheHomeFolder) {
    test::TempDir dir;
    const test::TemporaryHome home(dir.path());
    const QString h = QString::fromStdString(dir.path().string());
    struct Case {
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"pictures", h + "/pictures"},
        {" pictures/saved/ ", h + "/pictures/saved"},
        {"~", h},
        {"~/a/../b", h + "/b"},
        {"./x", h + "/x"},
        {"/srv/./saved/", "/srv/saved"},
        {"~other", h + "/~other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(absoluteFolder(c.typed), c.expected) << c.typed.toStdString();
    }
}

// The log folder and the destination are both typed as relative names. The run must use home/log
// and show that same path back on the disk panel, and Save All must write each known fixture file
// under home/saved with identical bytes.
TEST(DestinationPaths, RelativeDestinationAndLogFolderLandUnderHome) {
    test::TempDir dir;
    const auto home = dir / "home";
    std::filesystem::create_directories(home);
    const test::TemporaryHome homeForTest(home);
    const auto card = test::writeFixtureCard(dir / "card.img");
    test::ScriptedPrompts prompts;
    WizardSetup setup;
    setup.images = {card.image.string()};
    setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
    setup.prompts = &prompts;
    setup.decodeThreads = 2;
    CChildDialogExDemoDlg wizard(std::move(setup));
    wizard.show();

    wizard.diskPanel()->setLogFolder("log");
    wizard.criteriaPanel()->destinationBox()->setText("saved");
    test::startEntireDiskSearch(wizard, false);
    // The completion notice marks the end of the search, after which logFolder is read.
    test::processEventsUntil([&] { return prompts.completionNotices > 0; });
    EXPECT_EQ(wizard.logFolder(), QString::fromStdString((home / "log").string()));
    EXPECT_EQ(wizard.diskPanel()->logFolder(), wizard.logFolder()) << "shown as it is used";

    wizard.searchPanel()->gallery()->saveAllAction()->trigger();
    // Saving runs through the event loop; a message starting with "Saved " marks it done.
    test::processEventsUntil([&] {
        return std::any_of(prompts.messages.begin(), prompts.messages.end(),
                           [](const QString& text) { return text.startsWith("Saved "); });
    });
    for (const auto& known : card.general) {
        EXPECT_EQ(test::readFileBytes(home / "saved" / known.name.toStdString()), known.bytes)
            << known.name.toStdString();
    }
}

}  // namespace
}  // namespace qvx
