// Disk images on the disk page: listed once however their path is spelled, taken off the list
// again, and an empty or vanished image stopped at Next with a message that names it.
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "scripted_prompts.h"
#include "wizard/disk_panel.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Each test writes its image files first and then builds the wizard through open(). Members are
// destroyed in reverse order, so the wizard goes before the prompts it points at and before the
// temp folder.
class DiskListImages : public ::testing::Test {
  protected:
    void open(std::vector<std::string> images) {
        WizardSetup setup;
        setup.images = std::move(images);
        // Disks are listed by test::imagesOnlyDiskList rooted in the test's own sys folder, and
        // scripted prompts answer dialogs and collect messages.
        setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
        setup.prompts = &prompts;
        wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
        wizard->show();
    }
    // Returns DeviceIDs in list order; the tests compare them with the images' paths.
    QStringList listed() const {
        QStringList devices;
        for (const DiskDescriptor& disk : wizard->diskPanel()->disks()) {
            devices << QString::fromStdString(disk.DeviceID);
        }
        return devices;
    }
    // Returns an empty string when no disk is chosen.
    QString chosen() const {
        const DiskDescriptor* disk = wizard->diskPanel()->chosenDisk();
        return disk ? QString::fromStdString(disk->DeviceID) : QString();
    }

    test::TempDir dir;
    test::ScriptedPrompts prompts;
    std::unique_ptr<CChildDialogExDemoDlg> wizard;
};

// The image is offered again in three spellings: the exact path, a path through links/.., and a
// symlink. Each must leave a single entry and choose it. Each must also show the already-listed
// message, naming the path as typed made absolute together with the entry's label.
TEST_F(DiskListImages, AnImageIsListedOnceHoweverItsPathIsSpelledAndCanBeRemoved) {
    const auto card = test::writeFixtureCard(dir / "card.img");
    const auto other = test::writeFixtureCard(dir / "other.img");
    fs::create_directory(dir / "links");
    fs::create_symlink(card.image, dir / "links" / "same.img");
    open({card.image.string()});
    ASSERT_EQ(listed(), QStringList{qs(card.image)});

    for (const fs::path& again :
         {card.image, dir / "links" / ".." / "card.img", dir / "links" / "same.img"}) {
        // Index 9 matches no disk, so the choice is cleared and the check below can show that the
        // duplicate chooses the listed item.
        wizard->diskPanel()->chooseDisk(9);  // nothing
        prompts.imageToChoose = qs(again);
        wizard->OnOpenDiskImage();
        EXPECT_EQ(listed(), QStringList{qs(card.image)}) << again;
        EXPECT_EQ(
            prompts.takeMessages(),
            QStringList{QString::fromUtf8(texts::kImageAlreadyListed)
                            .arg(QFileInfo(qs(again)).absoluteFilePath(), "Disk Image (Disk0)")})
            << again;
        EXPECT_EQ(chosen(), qs(card.image)) << "the listed item is chosen";
    }

    prompts.imageToChoose = qs(other.image);
    wizard->OnOpenDiskImage();
    EXPECT_EQ(listed(), (QStringList{qs(card.image), qs(other.image)}));
    EXPECT_EQ(chosen(), qs(other.image));
    // The newly added image is the chosen one, so Remove acts on it.
    QPushButton* remove = wizard->diskPanel()->removeImageButton();
    ASSERT_TRUE(remove->isEnabled());
    test::click(remove);
    EXPECT_EQ(listed(), QStringList{qs(card.image)});
    EXPECT_FALSE(remove->isEnabled()) << "nothing is chosen after the removal";
    EXPECT_FALSE(wizard->nextButton()->isEnabled());

    // The image given at start-up can be removed too, and added again.
    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    // Removing and then re-adding the same path gives no duplicate message, which shows the
    // removed image no longer counts as listed.
    test::click(remove);
    EXPECT_TRUE(listed().isEmpty());
    prompts.imageToChoose = qs(card.image);
    wizard->OnOpenDiskImage();
    EXPECT_EQ(listed(), QStringList{qs(card.image)});
    EXPECT_TRUE(prompts.takeMessages().isEmpty());
}

// A 0-byte image, a 100-byte image and a copy of the card deleted after start-up all get listed at
// start, four entries in all. Yet each must keep Next on the disk page with exactly one message
// naming its path.
TEST_F(DiskListImages, AnEmptyOrVanishedImageIsStoppedAtNextWithAMessageThatNamesIt) {
    const auto card = test::writeFixtureCard(dir / "card.img");
    const auto empty = dir / "empty.img";
    const auto tiny = dir / "tiny.img";
    const auto vanishing = dir / "vanishing.img";
    std::ofstream(empty, std::ios::binary).flush();
    std::ofstream(tiny, std::ios::binary) << std::string(100, 'x');
    fs::copy_file(card.image, vanishing);
    open({card.image.string(), empty.string(), tiny.string(), vanishing.string()});
    // On failure, prints the messages shown so far, joined by " | ".
    ASSERT_EQ(listed().size(), 4) << prompts.messages.join(" | ").toStdString();
    fs::remove(vanishing);

    for (const fs::path& image : {empty, tiny, vanishing}) {
        // Looks the entry up by DeviceID, which equals the path as given.
        const auto disk =
            std::find_if(wizard->diskPanel()->disks().begin(), wizard->diskPanel()->disks().end(),
                         [&](const DiskDescriptor& d) { return d.DeviceID == image.string(); });
        ASSERT_NE(disk, wizard->diskPanel()->disks().end());
        ASSERT_TRUE(wizard->diskPanel()->chooseDisk(disk->Index));
        test::click(wizard->nextButton());
        EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::DiskPage) << image;
        const QStringList messages = prompts.takeMessages();
        ASSERT_EQ(messages.size(), 1) << image;
        EXPECT_TRUE(messages.front().contains(qs(image))) << messages.front().toStdString();
        // Not a dead end: the image can be taken off the list, or another disk chosen.
        EXPECT_TRUE(wizard->diskPanel()->removeImageButton()->isEnabled()) << image;
    }
    // takeMessages emptied the list on each round, so nothing remains.
    EXPECT_EQ(prompts.messages, QStringList());
    // The valid card at index 0 still moves on to the criteria page.
    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    test::click(wizard->nextButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
    test::waitForPartitionSearch(*wizard);
}

}  // namespace
}  // namespace qvx
