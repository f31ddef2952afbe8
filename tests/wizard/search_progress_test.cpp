// The progress bar of a search over a range that ends at the disk's end: it reads the share of
// the chosen range that is done, not the share of the whole disk that lies before the sector.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "carving/carving_pass.h"
#include "controls/text_progress_ctrl.h"
#include "core/memory_sector_source.h"
#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "gated_source.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

TEST(WizardSearchProgress, IsTheShareOfTheRangeAtTheEndOfTheDisk) {
    constexpr std::uint64_t kDiskSectors = 4096;
    constexpr std::uint64_t kStart = 3000;  // the range: 3000..4096, two reading windows
    test::TempDir dir;
    const std::vector<std::byte> disk(kDiskSectors * kSectorSize);
    const auto image = dir / "disk.img";
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.data()),
               static_cast<std::streamsize>(disk.size()));
    // The search waits before its second window, with the first one reported.
    auto source = std::make_shared<test::GatedSource>(std::make_unique<MemorySectorSource>(disk),
                                                      kStart + kCarvingWindowSectors);
    test::ScriptedPrompts prompts;
    WizardSetup setup;
    setup.images = {image.string()};
    setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
    setup.openSource = [source](const DiskDescriptor&) { return source; };
    setup.prompts = &prompts;
    setup.decodeThreads = 2;
    auto wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
    wizard->show();

    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    test::click(wizard->nextButton());
    auto* criteria = wizard->criteriaPanel();
    test::click(criteria->sectorRangeButton());
    criteria->rangeStartBox()->setText(QString::number(kStart));
    criteria->rangeEndBox()->setText(QString::number(kDiskSectors));
    test::click(wizard->nextButton());
    ASSERT_TRUE(wizard->searchRunning());

    const auto* bar = wizard->searchPanel()->progressBar();
    test::processEventsUntil([&] { return bar->pos() != 0; });
    const int firstWindowShare =
        static_cast<int>(kCarvingWindowSectors * 100 / (kDiskSectors - kStart));
    EXPECT_EQ(bar->pos(), firstWindowShare);
    // The sectors line names the window being read, as it always did.
    EXPECT_EQ(
        wizard->searchPanel()->progressLabel()->text(),
        QStringLiteral("Sectors  %1 of %2").arg(kStart + kCarvingWindowSectors).arg(kDiskSectors));

    source->open();
    test::processEventsUntil([&] { return !wizard->searchRunning(); });
    EXPECT_EQ(bar->pos(), 100);
    wizard.reset();
}

}  // namespace
}  // namespace qvx
