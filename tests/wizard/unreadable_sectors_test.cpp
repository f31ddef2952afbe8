// A search over a disk with sectors that cannot be read: the completion notice says how many,
// and only then.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

#include "core/memory_sector_source.h"
#include "fixture_card.h"
#include "fixtures/faulty_source.h"
#include "fixtures/temp_dir.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

// The card's sectors in memory, in front of them the faults.
struct FaultyCard {
    // Copies the image file's bytes into a source held in memory, then wraps that source in one
    // that can be told to fail.
    explicit FaultyCard(const test::FixtureCard& card) {
        const QByteArray bytes = test::readFileBytes(card.image);
        // Reading a char buffer as std::byte is allowed, so the copy keeps each byte as it is.
        const auto* data = reinterpret_cast<const std::byte*>(bytes.constData());
        memory =
            std::make_unique<MemorySectorSource>(std::vector<std::byte>(data, data + bytes.size()));
        faulty = std::make_shared<test::FaultySource>(*memory);
    }
    // Declared before faulty, so it is destroyed after the faulty source that was built on it.
    std::unique_ptr<MemorySectorSource> memory;
    std::shared_ptr<test::FaultySource> faulty;
};

// Runs one Entire Disk search without the Thorough pass. Whatever disk the wizard opens,
// openSource hands it the given source. The function returns the notes of the single completion
// notice.
QStringList completionNotesOfASearch(const test::FixtureCard& card,
                                     std::shared_ptr<SectorSource> source,
                                     const std::filesystem::path& sysfs) {
    test::ScriptedPrompts prompts;
    WizardSetup setup;
    setup.images = {card.image.string()};
    setup.listDisks = test::imagesOnlyDiskList(sysfs);
    setup.openSource = [source](const DiskDescriptor&) { return source; };
    setup.prompts = &prompts;
    setup.decodeThreads = 2;
    CChildDialogExDemoDlg wizard(std::move(setup));
    wizard.show();
    test::startEntireDiskSearch(wizard, false);
    // Waits for the first completion notice, which comes only when the search ends.
    test::processEventsUntil([&] { return prompts.completionNotices == 1; });
    EXPECT_EQ(test::galleryNames(wizard).size(), 3) << "the pictures before the bad sectors";
    return prompts.completionNotes;
}

TEST(WizardUnreadableSectors, TheCompletionNoticeSaysHowManySectorsCouldNotBeRead) {
    test::TempDir dir;
    const auto card = test::writeFixtureCard(dir / "card.img", 4, 8);
    {
        // Kept in its own block, so the undamaged card's objects are gone before the damaged copy
        // is built.
        FaultyCard whole(card);
        EXPECT_EQ(completionNotesOfASearch(card, whole.faulty, dir / "sys"), QStringList{""});
    }
    FaultyCard damaged(card);
    // Two sectors among the empty ones after the pictures.
    damaged.faulty->unreadableRun(card.sectors - 4, 2);
    EXPECT_EQ(completionNotesOfASearch(card, damaged.faulty, dir / "sys"),
              QStringList{QStringLiteral("2 sectors could not be read (sectors %1 to %2); they "
                                         "were searched as zeros.")
                              .arg(card.sectors - 4)
                              .arg(card.sectors - 3)});
}

}  // namespace
}  // namespace qvx
