// The gallery tells a whole picture from a cut one and from one that does not decode, by the
// mark on its thumbnail: the search hands each picture's state on to its gallery item.
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

constexpr qsizetype kSector = 512;

// The wizard over a disk image holding `disk`, searched to its end (Entire Disk).
class SearchedImage {
  public:
    SearchedImage(const QByteArray& disk, bool thorough) {
        const auto image = dir / "disk.img";
        std::ofstream(image, std::ios::binary).write(disk.constData(), disk.size());
        WizardSetup setup;
        setup.images = {image.string()};
        setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
        setup.prompts = &prompts;
        setup.decodeThreads = 2;
        wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
        wizard->show();
        test::startEntireDiskSearch(*wizard, thorough);
        test::processEventsUntil([&] { return prompts.completionNotices > 0; });
    }
    CThumbsListCtrl* gallery() const { return wizard->searchPanel()->gallery(); }

    test::TempDir dir;
    test::ScriptedPrompts prompts;
    std::unique_ptr<CChildDialogExDemoDlg> wizard;
};

TEST(WizardGalleryMarks, ACutPictureAndOneThatDoesNotDecodeAreMarkedAndWholeOnesAreNot) {
    const QByteArray whole = test::fixturePicture(0, "jpg");
    const QByteArray other = test::fixturePicture(120, "jpg");
    // A PNG's signature and header chunk, which open a picture, then bytes that decode as
    // nothing: what a false match looks like.
    QByteArray noise = test::fixturePicture(240, "png").left(33);
    std::mt19937 random(5);
    while (noise.size() < 4 * kSector) {
        noise.append(static_cast<char>(random() & 0xFF));
    }
    // Sector 8: a whole JPEG; sector 40: one cut after three quarters (zeros follow); sector
    // 80: the header that decodes as nothing; then a whole one again, which ends the noise.
    QByteArray disk(160 * kSector, '\0');
    disk.replace(8 * kSector, whole.size(), whole);
    disk.replace(40 * kSector, other.size() * 3 / 4, other.left(other.size() * 3 / 4));
    disk.replace(80 * kSector, noise.size(), noise);
    disk.replace(100 * kSector, whole.size(), whole);
    ASSERT_LT(8 * kSector + whole.size(), 40 * kSector);
    ASSERT_LT(100 * kSector + whole.size(), disk.size());
    const SearchedImage search(disk, true);

    const ThumbnailModel& gallery = *search.gallery()->thumbnails();
    std::map<std::uint64_t, ThumbnailMark> marks;
    for (int row = 0; row < gallery.count(); ++row) {
        marks[gallery.item(row).firstSector] = markOf(gallery.item(row));
    }
    const std::map<std::uint64_t, ThumbnailMark> expected = {
        {8, ThumbnailMark::None},
        {40, ThumbnailMark::Incomplete},
        {80, ThumbnailMark::NotDecoded},
        {100, ThumbnailMark::None},
    };
    EXPECT_EQ(marks, expected);
}

// A JPEG stored in two pieces with a PNG between them: the gallery marks it joined, and Save
// writes it joined, byte for byte, not the run of sectors from its first one on (which holds
// the PNG in the middle).
TEST(WizardGalleryMarks, APictureJoinedFromTwoPiecesIsMarkedAndSavedJoined) {
    const QByteArray jpeg = test::fixturePicture(30, "jpg");
    const QByteArray png = test::fixturePicture(200, "png");
    const qsizetype cut = jpeg.size() / (2 * kSector) * kSector;
    const qsizetype pngAt = cut;
    const qsizetype restAt = (pngAt + png.size() + kSector - 1) / kSector * kSector;
    QByteArray disk(restAt + jpeg.size() - cut + 64 * kSector, '\0');
    disk.replace(0, cut, jpeg.left(cut));
    disk.replace(pngAt, png.size(), png);
    disk.replace(restAt, jpeg.size() - cut, jpeg.mid(cut));
    SearchedImage search(disk, false);

    CThumbsListCtrl* gallery = search.gallery();
    ASSERT_EQ(test::galleryNames(*search.wizard), (QStringList{"VOKA00001.jpg", "VOKA00002.png"}));
    EXPECT_EQ(markOf(gallery->thumbnails()->item(0)), ThumbnailMark::Joined);
    EXPECT_EQ(markOf(gallery->thumbnails()->item(1)), ThumbnailMark::None);

    const auto saved = search.dir / "saved";
    search.prompts.folderToChoose = QString::fromStdString(saved.string());
    gallery->saveAllAction()->trigger();
    test::processEventsUntil([&] {
        return std::any_of(search.prompts.messages.begin(), search.prompts.messages.end(),
                           [](const QString& text) { return text.startsWith("Saved "); });
    });
    EXPECT_EQ(test::readFileBytes(saved / "VOKA00001.jpg"), jpeg);
    EXPECT_EQ(test::readFileBytes(saved / "VOKA00002.png"), png);
}

}  // namespace
}  // namespace qvx
