// Stop during a search: the search ends at the next reading window, keeps what it found and
// shows the completion notice; the window stays responsive meanwhile.
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "carving/carving_pass.h"
#include "core/memory_sector_source.h"
#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "gated_source.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

// The card twice: at sector 0 (read before the gate) and at sector 3000 (after it).
std::vector<std::byte> cardTwice(const test::FixtureCard& card) {
    const QByteArray once = test::readFileBytes(card.image);
    std::vector<std::byte> disk(4096 * std::size_t{kSectorSize});
    for (const std::size_t at : {std::size_t{0}, std::size_t{3000} * kSectorSize}) {
        std::memcpy(disk.data() + at, once.constData(), static_cast<std::size_t>(once.size()));
    }
    return disk;
}

TEST(WizardStop, EndsTheSearchAndKeepsThePicturesFound) {
    test::TempDir dir;
    const auto card = test::writeFixtureCard(dir / "card.img", 4, 8, true);
    // The listed image and the source hold the same sectors; the source adds the gate.
    const auto disk = cardTwice(card);
    const auto image = dir / "twice.img";
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.data()),
               static_cast<std::streamsize>(disk.size()));
    auto source = std::make_shared<test::GatedSource>(std::make_unique<MemorySectorSource>(disk),
                                                      kCarvingWindowSectors);
    test::ScriptedPrompts prompts;
    WizardSetup setup;
    setup.images = {image.string()};
    setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
    setup.openSource = [source](const DiskDescriptor&) { return source; };
    setup.prompts = &prompts;
    setup.decodeThreads = 2;
    CChildDialogExDemoDlg wizard(std::move(setup));
    // Whatever happens below, the search thread must be able to end before the window goes.
    const std::unique_ptr<test::GatedSource, void (*)(test::GatedSource*)> openBeforeTheWindowGoes(
        source.get(), [](test::GatedSource* gated) { gated->open(); });
    wizard.show();

    ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
    test::click(wizard.nextButton());
    // The disk has no partition table: the lost-partition search started, and waits at the
    // gate too until Entire Disk stops it.
    test::click(wizard.criteriaPanel()->entireDiskButton());
    test::click(wizard.nextButton());
    ASSERT_TRUE(wizard.searchRunning());

    // The first window's pictures arrive while the search waits at the gate.
    test::processEventsUntil([&] { return test::galleryNames(wizard).size() >= 3; });
    auto* stop = wizard.searchPanel()->stopButton();
    test::click(stop);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(prompts.completionNotices, 0);
    source->open();

    test::processEventsUntil([&] { return prompts.completionNotices == 1; });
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
