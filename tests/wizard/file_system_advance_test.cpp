// The Advance Search in the wizard: a card reformatted over an older FAT32 volume at another
// offset lists both file systems with their rows; the old one is read into the results page
// and its files saved; Stop during the scan keeps what was found; Back walks the pages back.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "controls/folder_tree_model.h"
#include "file_system_wizard.h"
#include "fixtures/disk_image.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/run_program.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_search_progress.h"
#include "wizard/file_system_found_page.h"
#include "wizard/file_system_found_panel.h"
#include "wizard/file_system_partition_panel.h"
#include "wizard/file_system_texts.h"
#include "wizard/search_mode_buttons.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kOldVolumeSector = 8192;
constexpr std::uint64_t kImageSectors = 98304;  // 48 MiB
const std::string kPhoto = "the old volume's photo\n";

// A 48 MiB card: an old FAT32 volume of 40 MiB from sector 8192 holding Old/photo.jpg, then
// the card formatted again from sector 0 (40 MiB, with NewDir): the old boot sector and the
// old folders lie in the new volume's free space.
fs::path reformattedCard(const test::TempDir& dir) {
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    const fs::path image = dir / "card.img";
    test::makeImage(image, kImageSectors * kSectorSize);
    const std::string old = image.string() + "@@" + std::to_string(kOldVolumeSector * kSectorSize);
    const fs::path photo = dir / "photo";
    std::ofstream(photo, std::ios::binary) << kPhoto;
    EXPECT_TRUE(test::ran({"mkfs.fat", "-F", "32", "-s", "1", "--offset",
                           std::to_string(kOldVolumeSector), image.string(), "40960"}));
    EXPECT_TRUE(test::ran({"mmd", "-i", old, "::/Old"}));
    EXPECT_TRUE(test::ran({"mcopy", "-i", old, photo.string(), "::/Old/photo.jpg"}));
    EXPECT_TRUE(test::ran({"mkfs.fat", "-F", "32", "-s", "1", image.string(), "40960"}));
    EXPECT_TRUE(test::ran({"mmd", "-i", image.string(), "::/NewDir"}));
    return image;
}

// Chooses Advance Search, sets the entry to the whole card as FAT32 and starts the scan.
void startAdvanceSearch(CChildDialogExDemoDlg& wizard) {
    ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
    auto* advance = wizard.diskPanel()->modeButtons()->advanceButton();
    EXPECT_TRUE(advance->isEnabled());
    test::click(advance);
    EXPECT_EQ(wizard.searchMode(), SearchModeButtons::kAdvanceSearch);
    test::click(wizard.nextButton());
    auto* entry = wizard.fileSystemPartitionPanel();
    entry->typeBox()->setCurrentText("FAT32");
    entry->startBox()->setText("0");
    entry->endBox()->setText(QString::number(kImageSectors));
    test::click(wizard.nextButton());
    EXPECT_EQ(wizard.wizardPage(), CChildDialogExDemoDlg::FileSystemsPage);
    EXPECT_TRUE(wizard.foundFileSystemsPanel()->isVisible());
}

QStringList itemTexts(const QTreeWidget& tree, int column = 0) {
    QStringList texts;
    for (int row = 0; row < tree.topLevelItemCount(); ++row) {
        texts << tree.topLevelItem(row)->text(column);
    }
    return texts;
}

TEST(WizardAdvanceSearch, AReformattedCardListsBothFileSystemsAndTheOldOneIsRecovered) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    test::TempDir dir;
    const fs::path image = reformattedCard(dir);
    test::ScriptedPrompts prompts;
    auto wizard = test::wizardOver(image, dir, prompts);
    startAdvanceSearch(*wizard);
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    test::processEventsUntil([&] { return !wizard->foundFileSystems()->running(); });
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("\n").toStdString();

    // Two file systems: the new one from sector 0, the old one from sector 8192.
    FoundFileSystemsPanel* found = wizard->foundFileSystemsPanel();
    EXPECT_EQ(itemTexts(*found->fileSystems()),
              (QStringList{"File System 1 - FAT32", "File System 2 - FAT32"}));
    EXPECT_EQ(wizard->statusLine(), QString::fromUtf8(texts::kRecoverOrBackStatus));
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    EXPECT_NE(found->progress()->counter()->text(), "0");
    EXPECT_EQ(found->progress()->bootSectorsCounter()->text(), "4")
        << "each volume's and its backup";
    found->fileSystems()->setCurrentItem(found->fileSystems()->topLevelItem(1));
    EXPECT_EQ(itemTexts(*found->details()),
              (QStringList{texts::kFileSystemRow, texts::kPartitionTypeFsRow,
                           texts::kFileSystemStartRow, texts::kSectorsPerClusterRow}));
    const QStringList values = itemTexts(*found->details(), 1);
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0], "2");
    EXPECT_EQ(values[1], "FAT32");
    EXPECT_GT(values[2].toULongLong(), kOldVolumeSector) << "its data area, after its FATs";
    EXPECT_EQ(values[3], "1");

    // Next reads the old one into the results page.
    test::click(wizard->nextButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::ResultsPage);
    test::processEventsUntil([&] { return !wizard->fileResults()->running(); });
    auto* panel = wizard->fileResultsPanel();
    FolderTreeModel* folders = panel->folders();
    const NodeId old = test::folderNamed(*folders->tree(), "Old");
    ASSERT_NE(old, kNoNode) << test::listRows(*panel->files()).join(", ").toStdString();
    EXPECT_EQ(test::folderNamed(*folders->tree(), "NewDir"), kNoNode);
    folders->setData(folders->indexOf(old), Qt::Checked, Qt::CheckStateRole);
    panel->setDestination(QString::fromStdString((dir / "saved").string()));
    wizard->fileResults()->saveMarked();
    EXPECT_TRUE(test::waitForMessage(prompts, "Saved ").startsWith("Saved 1 of 1 "));
    EXPECT_EQ(test::fileText(dir / "saved" / "Old" / "photo.jpg"), kPhoto);

    // Back to the list of file systems, then to the partition page.
    test::click(wizard->backButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::FileSystemsPage);
    EXPECT_TRUE(found->isVisible());
    EXPECT_EQ(found->fileSystems()->topLevelItemCount(), 2);
    test::click(wizard->backButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
    EXPECT_TRUE(wizard->fileSystemPartitionPanel()->isVisible());
}

// Stop while the scan waits in the middle of the card: what was scanned before is analysed,
// the new volume (whose folder lies before the gate) is listed, and Next reads it.
TEST(WizardAdvanceSearch, StopDuringTheScanListsWhatWasFound) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    test::TempDir dir;
    const fs::path image = reformattedCard(dir);
    auto gated = test::gatedCopy(image, kOldVolumeSector);
    test::ScriptedPrompts prompts;
    auto wizard = test::wizardOver(image, dir, prompts, gated);
    startAdvanceSearch(*wizard);
    test::processEventsUntil(
        [&] { return gated->waiting() > 0 || !wizard->foundFileSystems()->running(); });
    ASSERT_GT(gated->waiting(), 0) << "the scan ended before reaching the gate";
    test::click(wizard->foundFileSystemsPanel()->progress()->stopButton());
    gated->open();
    test::processEventsUntil([&] { return !wizard->foundFileSystems()->running(); });
    ASSERT_NE(wizard->foundFileSystems()->found(), nullptr);
    EXPECT_TRUE(wizard->foundFileSystems()->found()->outcome.stopped);
    EXPECT_EQ(itemTexts(*wizard->foundFileSystemsPanel()->fileSystems()),
              QStringList{"File System 1 - FAT32"});
    test::click(wizard->nextButton());
    test::processEventsUntil([&] { return !wizard->fileResults()->running(); });
    EXPECT_NE(test::folderNamed(*wizard->fileResultsPanel()->folders()->tree(), "NewDir"), kNoNode);
}

// NTFS: the scan of the whole image identifies the volume from its records, and its folders
// and files come back in the results page.
TEST(WizardAdvanceSearch, AnNtfsVolumeIsIdentifiedAndItsFilesRecovered) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    const std::uint64_t bytes = 32 << 20;
    test::NtfsTestVolume volume(bytes);
    ASSERT_TRUE(volume.ready());
    const test::FileBytes notes = test::noiseBytes(9000, 5);
    ASSERT_TRUE(volume.write({test::line({"mkdir", "/Keep"}),
                              test::line({"write", "/Keep/notes.bin", volume.host("n", notes)})}));
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    auto wizard = test::wizardOver(volume.image(), dir, prompts);
    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    test::click(wizard->diskPanel()->modeButtons()->advanceButton());
    test::click(wizard->nextButton());
    auto* entry = wizard->fileSystemPartitionPanel();
    EXPECT_EQ(entry->typeBox()->currentText(), "NTFS");
    test::click(wizard->nextButton());
    test::processEventsUntil([&] { return !wizard->foundFileSystems()->running(); });
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("\n").toStdString();
    const QStringList systems = itemTexts(*wizard->foundFileSystemsPanel()->fileSystems());
    ASSERT_FALSE(systems.isEmpty());
    EXPECT_EQ(systems[0], "File System 1 - NTFS");

    test::click(wizard->nextButton());
    test::processEventsUntil([&] { return !wizard->fileResults()->running(); });
    FolderTreeModel* folders = wizard->fileResultsPanel()->folders();
    const NodeId keep = test::folderNamed(*folders->tree(), "Keep");
    ASSERT_NE(keep, kNoNode);
    folders->setData(folders->indexOf(keep), Qt::Checked, Qt::CheckStateRole);
    wizard->fileResultsPanel()->setDestination(QString::fromStdString((dir / "saved").string()));
    wizard->fileResults()->saveMarked();
    EXPECT_TRUE(test::waitForMessage(prompts, "Saved ").startsWith("Saved 1 of 1 "));
    EXPECT_EQ(test::fileText(dir / "saved" / "Keep" / "notes.bin"),
              std::string(notes.begin(), notes.end()));
}

// A range that holds no file system: the status line says so, Next stays off, Back goes on.
TEST(WizardAdvanceSearch, NothingIdentifiedIsSaidAndNextStaysOff) {
    test::TempDir dir;
    const fs::path image = test::makeImage(dir / "blank.img", 4096 * kSectorSize);
    test::ScriptedPrompts prompts;
    auto wizard = test::wizardOver(image, dir, prompts);
    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    test::click(wizard->diskPanel()->modeButtons()->advanceButton());
    test::click(wizard->nextButton());
    // A disk without a table: the lost-partition search runs first, and finds nothing.
    test::processEventsUntil([&] { return wizard->nextButton()->isEnabled(); });
    auto* entry = wizard->fileSystemPartitionPanel();
    entry->typeBox()->setCurrentText("FAT16");
    entry->startBox()->setText("0");
    entry->endBox()->setText("4096");
    test::click(wizard->nextButton());
    test::processEventsUntil([&] { return !wizard->foundFileSystems()->running(); });
    EXPECT_EQ(wizard->statusLine(),
              "No File System could be identified. Click on 'Back' button to select another "
              "Partition.");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("\n").toStdString();
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_TRUE(wizard->backButton()->isEnabled());
    test::click(wizard->backButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
}

}  // namespace
}  // namespace qvx
