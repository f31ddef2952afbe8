// The picture search walked from the disk page to the gallery and back, on a card image with
// known pictures, with every question answered by a script.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "controls/range_slider.h"
#include "controls/text_progress_ctrl.h"
#include "fixture_card.h"
#include "fixtures/temp_dir.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

using test::click;
using test::typeInto;

// The texts constants are UTF-8 char strings, so they are converted before being compared with the
// widgets' QStrings.
QString qs(const char* text) {
    return QString::fromUtf8(text);
}

QString fileOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Members are built in the order they are declared: dir, then card written into it, then prompts,
// then the wizard that points at prompts. They are destroyed in reverse, so the wizard goes first,
// before prompts and before the folder it reads.
class WizardFlow : public ::testing::Test {
  protected:
    WizardFlow() {
        WizardSetup setup;
        setup.images = {card.image.string()};
        setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
        setup.prompts = &prompts;
        setup.decodeThreads = 2;
        wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
        wizard->show();
        // Waits until the window is on screen, so the clicks that follow land on laid-out widgets.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    }

    // The card image is the first child under the "My Computer" root.
    QTreeWidgetItem* diskItem() const {
        return wizard->diskPanel()->diskTree()->topLevelItem(0)->child(0);
    }
    // Clicks the centre of the item's rectangle in viewport coordinates, as a user would, which
    // chooses the disk through the tree.
    void clickDisk() const {
        auto* tree = wizard->diskPanel()->diskTree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(diskItem()).center());
    }
    // Takes the count before waiting and waits for one more, so the same helper serves the first
    // search and any later one.
    void searchToTheEnd() {
        const int notices = prompts.completionNotices;
        test::processEventsUntil([&] { return prompts.completionNotices > notices; });
    }
    QStringList namesOf(const std::vector<test::KnownPicture>& pictures) const {
        QStringList names;
        for (const auto& picture : pictures) {
            names << picture.name;
        }
        return names;
    }

    test::TempDir dir;
    test::FixtureCard card = test::writeFixtureCard(dir / "card.img");
    test::ScriptedPrompts prompts;
    std::unique_ptr<CChildDialogExDemoDlg> wizard;
};

TEST_F(WizardFlow, WalksFromTheDiskToTheGalleryAndBackForASecondSearch) {
    CriteriaPanel* criteria = wizard->criteriaPanel();
    SearchPanel* search = wizard->searchPanel();

    // The disk page.
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::DiskPage);
    EXPECT_EQ(wizard->searchMode(), 3);
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSelectDiskStatus));
    EXPECT_EQ(wizard->diskPanel()->diskTree()->topLevelItem(0)->text(0), "My Computer");
    EXPECT_EQ(diskItem()->text(0), "Disk Image (Disk0)");
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());

    clickDisk();
    ASSERT_TRUE(wizard->nextButton()->isEnabled());
    auto* details = wizard->diskPanel()->detailsList();
    ASSERT_EQ(details->topLevelItemCount(), 14);
    // The seventh detail row carries the sector count, which must equal the card's own count.
    EXPECT_EQ(details->topLevelItem(6)->text(0), "7. Sectors :");
    EXPECT_EQ(details->topLevelItem(6)->text(1), QString::number(card.sectors));

    // An empty log folder becomes the temporary folder; Back returns to the chosen disk.
    wizard->diskPanel()->setLogFolder(QString());
    click(wizard->nextButton());
    EXPECT_EQ(wizard->logFolder(), QDir::tempPath());
    // Lets the partition search of the criteria page finish before Back leaves that page.
    test::waitForPartitionSearch(*wizard);
    click(wizard->backButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::DiskPage);
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSelectDiskStatus));
    EXPECT_TRUE(wizard->diskPanel()->isVisible());
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    // From here on, opened copies are written under dir/log, where they are checked later.
    const auto logFolder = dir / "log";
    wizard->diskPanel()->setLogFolder(fileOf(logFolder));

    // The card has no partition table, so the criteria page opens on the search for lost
    // partitions (see partition_criterion_test.cpp); none found, the boxes hold the whole disk.
    click(wizard->nextButton());
    ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
    EXPECT_TRUE(prompts.takeMessages().isEmpty()) << "the tables beside the program load";
    EXPECT_FALSE(wizard->diskPanel()->isVisible());
    test::waitForPartitionSearch(*wizard);
    EXPECT_TRUE(criteria->sectorsInPartitionButton()->isChecked());
    EXPECT_EQ(criteria->startBox()->text(), "0");
    // With no partition found, the boxes span sector 0 to the card's full count.
    EXPECT_EQ(criteria->endBox()->text(), QString::number(card.sectors));

    // Entire Disk, Thorough ticked.
    click(criteria->entireDiskButton());
    EXPECT_EQ(wizard->statusLine(), qs(texts::kEntireDiskStatus));
    EXPECT_TRUE(criteria->thoroughBox()->isChecked());
    EXPECT_TRUE(criteria->entireDiskButton()->isChecked());
    EXPECT_EQ(criteria->startBox()->text(), "0");
    EXPECT_EQ(criteria->endBox()->text(), QString::number(card.sectors));
    EXPECT_TRUE(criteria->startBox()->isReadOnly());

    // Sector Range: the slider over the whole disk and its four boxes.
    click(criteria->sectorRangeButton());
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSectorRangeStatus));
    ASSERT_TRUE(criteria->slider()->isVisible());
    EXPECT_FALSE(criteria->startBox()->isVisible());
    const QString total = QString::number(card.sectors);
    EXPECT_EQ(criteria->minBox()->text(), "0");
    EXPECT_EQ(criteria->rangeStartBox()->text(), "0");
    EXPECT_EQ(criteria->rangeEndBox()->text(), total);
    EXPECT_EQ(criteria->maxBox()->text(), total);
    EXPECT_TRUE(criteria->minBox()->isReadOnly());
    EXPECT_TRUE(criteria->maxBox()->isReadOnly());

    // Typed boxes move the slider when End >= Start; otherwise the slider stays.
    typeInto(criteria->rangeStartBox(), "5");
    typeInto(criteria->rangeEndBox(), "20");
    // Typing 5 and then 20 moves both thumbs. A typed End of 3 lies below Start 5, so the right
    // thumb stays at 20.
    EXPECT_EQ(criteria->slider()->leftInt64(), 5);
    EXPECT_EQ(criteria->slider()->rightInt64(), 20);
    typeInto(criteria->rangeEndBox(), "3");
    EXPECT_EQ(criteria->slider()->rightInt64(), 20);

    // The right thumb dragged to the track's end writes both thumbs into the boxes.
    test::dragRightThumbTo(*criteria->slider(), criteria->slider()->width() - 1);
    // Dragging to the last pixel of the track takes the right thumb to the maximum. Both boxes are
    // rewritten, and the left one keeps 5.
    EXPECT_EQ(criteria->rangeStartBox()->text(), "5");
    EXPECT_EQ(criteria->rangeEndBox()->text(), total);

    // What Next refuses, and the message it shows; the page stays.
    struct Refusal {
        QString start;
        QString end;
        const char* message;
    };
    // Each row expects exactly one message. An End equal to Start is refused like an End below it,
    // and End may reach the sector count but not pass it.
    const Refusal refusals[] = {
        {"5x", "20", texts::kEnterAnInteger},
        {"10", "10", texts::kEndNotAboveStart},
        {"10", "9", texts::kEndNotAboveStart},
        {"0", QString::number(card.sectors + 1), texts::kEndAboveMaximum},
        {"-1", "20", texts::kStartBelowMinimum},
    };
    for (const auto& refusal : refusals) {
        // setText does not emit textEdited, so the slider is not updated and only Next's check
        // judges these values.
        criteria->rangeStartBox()->setText(refusal.start);
        criteria->rangeEndBox()->setText(refusal.end);
        click(wizard->nextButton());
        EXPECT_EQ(prompts.takeMessages(), QStringList{qs(refusal.message)})
            << refusal.start.toStdString() << ".." << refusal.end.toStdString();
        EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
        EXPECT_TRUE(wizard->nextButton()->isEnabled());
        EXPECT_TRUE(wizard->backButton()->isEnabled());
    }

    // End Sector equal to Max is accepted: the search runs over the whole card.
    criteria->rangeStartBox()->setText("0");
    criteria->rangeEndBox()->setText(total);
    click(wizard->nextButton());
    ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::SearchPage);
    EXPECT_TRUE(prompts.takeMessages().isEmpty());
    // The accepted range runs from 0 to the full sector count, held as a 64-bit number.
    EXPECT_EQ(wizard->scanRange(), (ScanRange{0, static_cast<std::int64_t>(card.sectors)}));
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSearchRunningStatus));
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_TRUE(search->stopButton()->isVisible());
    EXPECT_FALSE(criteria->isVisible());

    searchToTheEnd();
    EXPECT_EQ(prompts.completionNotices, 1);
    // The gallery lists the general pictures first, then those from the Thorough pass.
    EXPECT_EQ(test::galleryNames(*wizard), namesOf(card.general) + namesOf(card.thorough));
    const ThumbnailModel* model = search->gallery()->thumbnails();
    const auto all = [&] {
        auto pictures = card.general;
        pictures.insert(pictures.end(), card.thorough.begin(), card.thorough.end());
        return pictures;
    }();
    for (int row = 0; row < model->count(); ++row) {
        // Each row is matched by position against the same combined list, by first sector and by
        // byte length.
        EXPECT_EQ(model->item(row).firstSector, all[static_cast<std::size_t>(row)].firstSector);
        EXPECT_EQ(model->item(row).byteLength,
                  static_cast<std::uint64_t>(all[static_cast<std::size_t>(row)].bytes.size()))
            << model->item(row).name.toStdString();
    }
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSearchDoneStatus));
    EXPECT_TRUE(wizard->backButton()->isEnabled());
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_FALSE(search->progressBar()->isVisible());
    EXPECT_FALSE(search->stopButton()->isVisible());
    EXPECT_TRUE(search->openFolderButton()->isVisible());
    EXPECT_TRUE(search->gallery()->isVisible());

    // A double click opens a numbered copy from the log folder; a second open right after it
    // does not cut the first one short.
    auto* gallery = search->gallery();
    QCoreApplication::processEvents();
    const QPoint first = gallery->visualRect(model->index(0)).center();
    QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, first);
    // The double click opens gallery row 0. The copies are numbered as they are made: QVXC0 holds
    // the first general picture, QVXC1 the first Thorough one.
    QTest::mouseDClick(gallery->viewport(), Qt::LeftButton, {}, first);
    wizard->OnOpenPicture(3);
    test::processEventsUntil([&] { return prompts.opened.size() == 2; });
    EXPECT_EQ(test::readFileBytes(logFolder / "QVXC0.jpg"), card.general[0].bytes);
    EXPECT_EQ(test::readFileBytes(logFolder / "QVXC1.bmp"), card.thorough[0].bytes);
    const std::vector<QUrl> openedCopies{QUrl::fromLocalFile(fileOf(logFolder / "QVXC0.jpg")),
                                         QUrl::fromLocalFile(fileOf(logFolder / "QVXC1.bmp"))};
    // The two opens may finish in either order, so only the set of opened files is compared.
    EXPECT_TRUE(std::is_permutation(prompts.opened.begin(), prompts.opened.end(),
                                    openedCopies.begin(), openedCopies.end()));

    // Save All with no destination asks for one first, with the notice; the saving ends with
    // its summary.
    const auto savingSummary = [&] {
        test::processEventsUntil([&] { return !prompts.messages.isEmpty(); });
        return prompts.takeMessages();
    };
    // The scripted folder browser answers with this folder, and that folder becomes the criteria
    // page's destination.
    prompts.folderToChoose = fileOf(dir / "saved");
    gallery->saveAllAction()->trigger();
    EXPECT_EQ(prompts.destinationNotices, 1);
    EXPECT_EQ(prompts.folderTitles, QStringList{qs(texts::kDestinationBrowserTitle)});
    EXPECT_EQ(criteria->destination(), prompts.folderToChoose);
    EXPECT_EQ(savingSummary(),
              QStringList{QStringLiteral("Saved 4 of 4 files in %1.").arg(fileOf(dir / "saved"))});
    for (const auto& picture : all) {
        EXPECT_EQ(test::readFileBytes(dir / "saved" / picture.name.toStdString()), picture.bytes)
            << picture.name.toStdString();
    }
    // Save writes the selected pictures only.
    criteria->setDestination(fileOf(dir / "one"));
    // Only row 1 is selected, so Save writes that one picture.
    gallery->selectionModel()->select(model->index(1), QItemSelectionModel::ClearAndSelect);
    gallery->saveAction()->trigger();
    EXPECT_EQ(savingSummary(),
              QStringList{QStringLiteral("Saved 1 of 1 files in %1.").arg(fileOf(dir / "one"))});
    EXPECT_EQ(QDir(fileOf(dir / "one")).entryList(QDir::Files), QStringList{"VOKA00002.png"});
    // Saved again into the same folder, the picture gets a numbered name beside the first.
    gallery->saveAction()->trigger();
    const QStringList again = savingSummary();
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].startsWith(QStringLiteral("Saved 1 of 1 files in %1.\n1 file had a name "
                                                   "that was taken")
                                        .arg(fileOf(dir / "one"))))
        << again[0].toStdString();
    EXPECT_EQ(QDir(fileOf(dir / "one")).entryList(QDir::Files).size(), 2);

    // Open Folder hands the last destination to the scripted opener.
    click(search->openFolderButton());
    EXPECT_EQ(prompts.opened.back(), QUrl::fromLocalFile(fileOf(dir / "one")));

    // Back keeps the criterion and its values, and empties the gallery.
    click(wizard->backButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
    // Back empties the gallery model but keeps the Sector Range choice and its End value.
    EXPECT_EQ(model->count(), 0);
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(criteria->sectorRangeButton()->isChecked());
    EXPECT_EQ(criteria->rangeEndBox()->text(), total);
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSectorRangeStatus));
    EXPECT_TRUE(wizard->nextButton()->isEnabled());

    // A second search, of the entire disk without the Thorough pass, starts empty.
    click(criteria->entireDiskButton());
    EXPECT_EQ(criteria->endBox()->text(), total);
    // Without the Thorough pass, only the general pictures are expected.
    criteria->thoroughBox()->setChecked(false);
    click(wizard->nextButton());
    EXPECT_EQ(model->count(), 0);
    searchToTheEnd();
    EXPECT_EQ(prompts.completionNotices, 2);
    EXPECT_EQ(test::galleryNames(*wizard), namesOf(card.general));
}

// Above 2^31 sectors nothing is cut: the whole disk is the whole disk, and the slider and its
// boxes hold the exact count.
TEST_F(WizardFlow, KeepsSectorNumbersOfDisksAbove2TiBWhole) {
    // 2^32 + 7 sectors of 512 bytes is 2 TiB plus 3584 bytes. This is more than a 32-bit count can
    // hold.
    const std::uint64_t sectors = (std::uint64_t{1} << 32) + 7;
    const auto big = dir / "big.img";
    // Creates the empty file. resize_file then extends it, and with the error_code overload it
    // reports failure instead of throwing.
    std::ofstream(big).close();
    std::error_code sparse;
    std::filesystem::resize_file(big, sectors * 512, sparse);
    // A filesystem that refuses a file this large skips the test rather than failing it.
    if (sparse) {
        GTEST_SKIP() << "no sparse 2 TiB file here: " << sparse.message();
    }
    prompts.imageToChoose = fileOf(big);
    click(wizard->diskPanel()->openImageButton());
    click(wizard->nextButton());
    ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);

    CriteriaPanel* criteria = wizard->criteriaPanel();
    const QString total = QString::number(sectors);
    EXPECT_EQ(criteria->endBox()->text(), total);
    EXPECT_EQ(criteria->readRange(),
              (RangeVerdict(ScanRange{0, static_cast<std::int64_t>(sectors)})));
    click(criteria->sectorRangeButton());
    EXPECT_EQ(criteria->maxBox()->text(), total);
    EXPECT_EQ(criteria->slider()->rightInt64(), static_cast<std::int64_t>(sectors));
    // 4294967296 is 2^32, the first start sector that does not fit in 32 bits.
    typeInto(criteria->rangeStartBox(), "4294967296");
    EXPECT_EQ(criteria->slider()->leftInt64(), 4294967296);
    EXPECT_EQ(criteria->readRange(),
              (RangeVerdict(ScanRange{4294967296, static_cast<std::int64_t>(sectors)})));
}

TEST_F(WizardFlow, ExitAndCloseAskFirstAndAboutAndHelpAnswer) {
    // With every answer No, both close and Exit leave the window open, and their questions are
    // recorded in that order.
    prompts.answerYes = false;
    wizard->close();
    EXPECT_TRUE(wizard->isVisible());
    wizard->OnExit();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(prompts.questions,
              (QStringList{qs(texts::kCloseQuestion), qs(texts::kExitQuestion)}));

    click(wizard->aboutButton());
    EXPECT_EQ(prompts.aboutBoxes, 1);
    QStringList menuTexts;
    // Each top-level menu action owns a submenu, whose items are gathered here.
    for (const QAction* menu : wizard->menu()->actions()) {
        for (const QAction* action : menu->menu()->actions()) {
            menuTexts << action->text();
        }
    }
    EXPECT_TRUE(menuTexts.contains(qs(texts::kAboutMenuItem)));

    // Help hands the guide beside the program to the browser.
    click(wizard->helpButton());
    ASSERT_EQ(prompts.opened.size(), 1u);
    EXPECT_TRUE(prompts.opened[0].toLocalFile().endsWith("guide/index.html"));

    // Answered Yes, Exit closes the window. Only one more question is recorded, for three in all.
    prompts.answerYes = true;
    wizard->OnExit();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(prompts.questions.size(), 3) << "Exit asks once, the close that follows does not";
}

TEST(WizardDiskList, AnImageThatCannotBeListedLeavesTheOtherDisks) {
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    const auto card = test::writeFixtureCard(dir / "card.img");
    const auto lister = test::imagesOnlyDiskList(dir / "sys");
    WizardSetup setup;
    setup.images = {(dir / "missing.img").string()};
    // One image, listed whatever is asked, stands in for the machine's own disks.
    setup.listDisks = [&](std::vector<std::string> images) {
        images.insert(images.begin(), card.image.string());
        return lister(images);
    };
    setup.prompts = &prompts;
    CChildDialogExDemoDlg wizard(std::move(setup));

    // The listing runs while the wizard is constructed, so the message about the missing image is
    // already there.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("missing.img")) << prompts.messages[0].toStdString();
    const auto& disks = wizard.diskPanel()->disks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].DeviceID, card.image.string());
}

TEST_F(WizardFlow, OpenDiskImageAddsTheImageAndChoosesIt) {
    // The second image is added as Disk1 and chosen, so its details are shown and Next is enabled.
    const auto second = test::writeFixtureCard(dir / "another.img", 2, 1);
    prompts.imageToChoose = fileOf(second.image);
    click(wizard->diskPanel()->openImageButton());

    const auto* root = wizard->diskPanel()->diskTree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Disk Image (Disk0)");
    EXPECT_EQ(root->child(1)->text(0), "Disk Image (Disk1)");
    const DiskDescriptor* chosen = wizard->diskPanel()->chosenDisk();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->DeviceID, second.image.string());
    EXPECT_TRUE(wizard->nextButton()->isEnabled());

    // Refresh List keeps the images and forgets the choice.
    click(wizard->diskPanel()->refreshButton());
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(wizard->diskPanel()->chosenDisk(), nullptr);
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_EQ(wizard->diskPanel()->detailsList()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace qvx
