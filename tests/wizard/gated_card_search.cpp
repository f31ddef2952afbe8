/*
 * Sets up a wizard over a disk whose search can be held still mid-disk. It builds the fixture card
 * with the closing JPEG header and copies it into a 4096-sector buffer at sectors 0 and 3000. The
 * same bytes are written as the listed image and served through a `GatedSource` whose gate sits at
 * the end of the first carving window. The destructor opens the gate before the window is
 * destroyed.
 */
#include "gated_card_search.h"

#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "carving/carving_pass.h"
#include "core/memory_sector_source.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard_driver.h"

namespace qvx::test {
namespace {

// Start of the second copy of the card on the disk.
constexpr std::size_t kSecondCopySector = 3000;

std::vector<std::byte> cardTwice(const FixtureCard& card) {
    const QByteArray once = readFileBytes(card.image);
    // 4096 zeroed sectors; everything outside the two copies stays zero.
    std::vector<std::byte> disk(4096 * std::size_t{kSectorSize});
    for (const std::size_t at : {std::size_t{0}, kSecondCopySector * kSectorSize}) {
        std::memcpy(disk.data() + at, once.constData(), static_cast<std::size_t>(once.size()));
    }
    return disk;
}

}  // namespace

GatedCardSearch::GatedCardSearch() : card(writeFixtureCard(dir / "card.img", 4, 8, true)) {
    // The listed image and the source hold the same sectors; the source adds the gate.
    const auto disk = cardTwice(card);
    const auto image = dir / "twice.img";
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(disk.data()),
               static_cast<std::streamsize>(disk.size()));
    // Reads that reach past the first carving window wait until a test calls `open()`.
    source = std::make_shared<GatedSource>(std::make_unique<MemorySectorSource>(disk),
                                           kCarvingWindowSectors);
    WizardSetup setup;
    setup.images = {image.string()};
    setup.listDisks = imagesOnlyDiskList(dir / "sys");
    // Whatever disk is chosen, the wizard reads through this one gated source.
    setup.openSource = [gated = source](const DiskDescriptor&) { return gated; };
    setup.prompts = &prompts;
    setup.decodeThreads = 2;
    wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
    wizard->show();
}

GatedCardSearch::~GatedCardSearch() {
    // Releases any read still waiting at the gate, so the search thread can finish before the
    // wizard is destroyed.
    source->open();
    wizard.reset();
}

void GatedCardSearch::startEntireDiskSearch() {
    // Index 0 is the only listed disk, the "twice.img" image.
    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    click(wizard->nextButton());
    // The disk has no partition table: the lost-partition search started, and waits at the
    // gate too until Entire Disk stops it.
    click(wizard->criteriaPanel()->entireDiskButton());
    click(wizard->nextButton());
    ASSERT_TRUE(wizard->searchRunning());
}

void GatedCardSearch::waitForPictures(int count) {
    processEventsUntil([&] { return galleryNames(*wizard).size() >= count; });
}

}  // namespace qvx::test
