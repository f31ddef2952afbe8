// The Standard Search in the wizard, end to end on FAT volumes made by mkfs.fat and filled by
// mtools: the disk page's mode, the partition page filled from the disk's one volume, the
// search on the worker, the folder tree and the list with a deleted folder, a checked folder
// saved byte for byte with its folders, and a file opened into its numbered copy.
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "controls/file_list_model.h"
#include "controls/folder_tree_model.h"
#include "core/memory_sector_source.h"
#include "file_system_wizard.h"
#include "fixture_card.h"
#include "fixtures/disk_image.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "gated_source.h"
#include "scripted_prompts.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_system_partition_panel.h"
#include "wizard/file_system_texts.h"
#include "wizard/opening_file_window.h"
#include "wizard/search_mode_buttons.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

using test::fileText;
using test::folderNamed;
using test::listRows;
using test::rowNamed;
using test::searchToResults;
using test::ToolVolume;
using test::VolumeCase;
using test::wizardOver;

// On a volume holding Keep/notes.txt, Keep/Sub/big.bin and the deleted folder Gone: the root
// lists both folders, Gone as deleted; Keep opens into the list; notes.txt opens as the first
// numbered copy; the checked Keep is saved with its subfolder, byte for byte.
void checkResults(CChildDialogExDemoDlg& wizard, test::ScriptedPrompts& prompts,
                  const std::filesystem::path& saved, const std::string& big) {
    auto* panel = wizard.fileResultsPanel();
    const QStringList rootRows = listRows(*panel->files());
    EXPECT_TRUE(rootRows.contains("Keep|FOLDER")) << rootRows.join(", ").toStdString();
    EXPECT_TRUE(std::any_of(rootRows.begin(), rootRows.end(), [](const QString& row) {
        return row.endsWith("|Deleted FOLDER");
    })) << rootRows.join(", ").toStdString();

    wizard.fileResults()->openRow(rowNamed(*panel->files(), "Keep"));
    EXPECT_EQ(panel->currentFolder()->text(), QStringLiteral("Keep"));
    const QStringList keepRows = listRows(*panel->files());
    EXPECT_TRUE(keepRows.contains("Sub|FOLDER")) << keepRows.join(", ").toStdString();
    ASSERT_GE(rowNamed(*panel->files(), "notes.txt"), 0);

    wizard.fileResults()->openRow(rowNamed(*panel->files(), "notes.txt"));
    auto openingWindows = [&] { return wizard.findChildren<OpeningFileWindow*>().size(); };
    EXPECT_EQ(openingWindows(), 1) << "the copy is being made";
    test::processEventsUntil([&] { return !prompts.opened.empty() && openingWindows() == 0; });
    const std::filesystem::path copy = prompts.opened.front().toLocalFile().toStdString();
    // The first copy of a run; "QVXC0 (2).txt" when another program's copy holds the name.
    EXPECT_EQ(copy.filename().string().substr(0, 5), "QVXC0");
    EXPECT_EQ(copy.extension(), ".txt");
    EXPECT_EQ(fileText(copy), "kept notes\n");
    std::filesystem::remove(copy);

    FolderTreeModel* folders = panel->folders();
    const NodeId keep = folderNamed(*folders->tree(), "Keep");
    ASSERT_NE(keep, kNoNode);
    folders->setData(folders->indexOf(keep), Qt::Checked, Qt::CheckStateRole);
    panel->setDestination(QString::fromStdString(saved.string()));
    wizard.fileResults()->saveMarked();
    test::processEventsUntil([&] {
        return std::any_of(prompts.messages.begin(), prompts.messages.end(),
                           [](const QString& text) { return text.startsWith("Saved "); });
    });
    EXPECT_TRUE(prompts.messages.back().startsWith("Saved 2 of 2 "))
        << prompts.messages.back().toStdString();
    EXPECT_EQ(fileText(saved / "Keep" / "notes.txt"), "kept notes\n");
    EXPECT_EQ(fileText(saved / "Keep" / "Sub" / "big.bin"), big);
}

TEST(WizardFileSystemSearch, StandardSearchListsSavesAndOpensFatFiles) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const std::string big(70000, 'x');
    for (const VolumeCase& c : {test::kFat16Case, test::kFat32Case}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const ToolVolume volume(dir, c);
        ASSERT_TRUE(volume.run({"mmd", "::/Keep"}));
        ASSERT_TRUE(volume.run({"mmd", "::/Keep/Sub"}));
        ASSERT_TRUE(volume.put("::/Keep/notes.txt", "kept notes\n"));
        ASSERT_TRUE(volume.put("::/Keep/Sub/big.bin", big));
        ASSERT_TRUE(volume.run({"mmd", "::/Gone"}));
        ASSERT_TRUE(volume.put("::/Gone/old.txt", "old"));
        ASSERT_TRUE(volume.run({"mdeltree", "::/Gone"}));

        test::ScriptedPrompts prompts;
        auto wizard = wizardOver(volume.image(), dir, prompts);
        searchToResults(*wizard, c.typeText, (c.megabytes << 20) / kSectorSize);
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("\n").toStdString();
        checkResults(*wizard, prompts, dir / "saved", big);
    }
}

TEST(WizardFileSystemSearch, StandardSearchListsSavesAndOpensNtfsFiles) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    const std::uint64_t bytes = 32 << 20;
    test::NtfsTestVolume volume(bytes);
    ASSERT_TRUE(volume.ready());
    const std::string notes = "kept notes\n";
    const test::FileBytes big = test::noiseBytes(70000, 7);
    ASSERT_TRUE(volume.write({
        test::line({"mkdir", "/Keep"}),
        test::line({"mkdir", "/Keep/Sub"}),
        test::line({"write", "/Keep/notes.txt",
                    volume.host("notes", test::FileBytes(notes.begin(), notes.end()))}),
        test::line({"write", "/Keep/Sub/big.bin", volume.host("big", big)}),
        test::line({"mkdir", "/Gone"}),
        test::line({"write", "/Gone/old.txt", volume.host("old", test::textBytes(100))}),
        test::line({"delete", "/Gone/old.txt"}),
        test::line({"delete", "/Gone"}),
    }));

    test::TempDir dir;
    test::ScriptedPrompts prompts;
    auto wizard = wizardOver(volume.image(), dir, prompts);
    searchToResults(*wizard, QStringLiteral("NTFS"), bytes / kSectorSize);
    checkResults(*wizard, prompts, dir / "saved", std::string(big.begin(), big.end()));
}

// A deleted file whose folder's record now holds a file has no folder to go to: it is listed
// in "QVX_Miscellaneous", and saved from there.
TEST(WizardFileSystemSearch, TheCatchAllFolderListsNtfsFilesWhoseFolderIsGone) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    const std::uint64_t bytes = 32 << 20;
    test::NtfsTestVolume volume(bytes);
    ASSERT_TRUE(volume.ready());
    const test::FileBytes letter = test::noiseBytes(5000, 3);
    // /Old is the first record made; once it is deleted, the next session's first file takes
    // its record over.
    ASSERT_TRUE(
        volume.write({test::line({"mkdir", "/Old"}),
                      test::line({"write", "/Old/orphan.bin", volume.host("l", letter)}),
                      test::line({"delete", "/Old/orphan.bin"}), test::line({"delete", "/Old"})}));
    ASSERT_TRUE(volume.write(
        {test::line({"write", "/taker.txt", volume.host("t", test::textBytes(100))})}));

    test::TempDir dir;
    test::ScriptedPrompts prompts;
    auto wizard = wizardOver(volume.image(), dir, prompts);
    searchToResults(*wizard, QStringLiteral("NTFS"), bytes / kSectorSize);
    auto* panel = wizard->fileResultsPanel();
    const int misc = rowNamed(*panel->files(), "QVX_Miscellaneous");
    ASSERT_GE(misc, 0) << listRows(*panel->files()).join(", ").toStdString();
    wizard->fileResults()->openRow(misc);
    EXPECT_EQ(panel->currentFolder()->text(), QStringLiteral("QVX_Miscellaneous"));
    const int orphan = rowNamed(*panel->files(), "orphan.bin");
    ASSERT_GE(orphan, 0) << listRows(*panel->files()).join(", ").toStdString();

    panel->fileList()->selectionModel()->select(
        panel->viewIndexOf(orphan),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel->setDestination(QString::fromStdString((dir / "saved").string()));
    wizard->fileResults()->saveMarked();
    EXPECT_TRUE(test::waitForMessage(prompts, "Saved ").startsWith("Saved 1 of 1 "));
    EXPECT_EQ(fileText(dir / "saved" / "QVX_Miscellaneous" / "orphan.bin"),
              std::string(letter.begin(), letter.end()));
}

// The partition page refuses an entry that names no volume, with the texts of the page, and
// stays; a sound entry shows the search's details.
TEST(WizardFileSystemSearch, PartitionPageChecksTheManualEntry) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    test::TempDir dir;
    const ToolVolume volume(dir, test::kFat16Case);
    test::ScriptedPrompts prompts;
    auto wizard = wizardOver(volume.image(), dir, prompts);
    ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    test::click(wizard->diskPanel()->modeButtons()->standardButton());
    test::click(wizard->nextButton());
    auto* page = wizard->fileSystemPartitionPanel();

    struct Entry {
        int type;  // index in the type box: 0 FAT16, 1 FAT32, 2 NTFS, 3 none
        const char* start;
        const char* end;
        const char* refusal;
    };
    const Entry refused[] = {
        {3, "0", "32768", texts::kSelectPartitionToRecover},
        {0, "", "32768", texts::kStartSectorNotValid},
        {0, "12x", "32768", texts::kStartSectorNotValid},
        {0, "-1", "32768", texts::kStartSectorNotValid},
        {0, "0", "", texts::kEndingSectorNotValid},
        {0, "0", "99999999999999999999999", texts::kEndingSectorNotValid},
        {0, "100", "100", texts::kEndNotAboveStart},
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(std::string(entry.start) + " .. " + entry.end);
        page->typeBox()->setCurrentIndex(entry.type);
        page->startBox()->setText(QString::fromUtf8(entry.start));
        page->endBox()->setText(QString::fromUtf8(entry.end));
        test::click(wizard->nextButton());
        EXPECT_EQ(prompts.takeMessages(), QStringList{QString::fromUtf8(entry.refusal)});
        EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
        EXPECT_FALSE(wizard->fileResults()->running());
    }

    page->typeBox()->setCurrentIndex(0);
    page->startBox()->setText(QStringLiteral("0"));
    page->endBox()->setText(QStringLiteral("32768"));
    test::click(wizard->nextButton());
    QStringList details;
    for (int row = 0; row < page->detailsList()->topLevelItemCount(); ++row) {
        const auto* item = page->detailsList()->topLevelItem(row);
        details << item->text(0) + item->text(1);
    }
    EXPECT_EQ(details,
              (QStringList{"Disk Number : 0", "Partiton Number : 1", "Partition Type : FAT16",
                           "Search Range : 0 to 32768", "Search Mode : Standard Search"}));
    test::processEventsUntil([&] { return !wizard->fileResults()->running(); });
    EXPECT_NE(wizard->fileResults()->search(), nullptr);
}

// Stop while the search reads the middle of the volume: the search ends there, and the
// results page shows what it found with the guidance to save.
TEST(WizardFileSystemSearch, StopKeepsWhatWasFoundAndShowsTheResults) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    test::TempDir dir;
    const ToolVolume volume(dir, test::kFat16Case);
    ASSERT_TRUE(volume.run({"mmd", "::/Early"}));
    const std::uint64_t sectors = std::filesystem::file_size(volume.image()) / kSectorSize;
    auto gated = test::gatedCopy(volume.image(), sectors / 2);
    test::ScriptedPrompts prompts;
    auto owned = wizardOver(volume.image(), dir, prompts, gated);
    CChildDialogExDemoDlg& wizard = *owned;
    // The partition table is read before the gate; the search waits at it.
    ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
    test::click(wizard.diskPanel()->modeButtons()->standardButton());
    test::click(wizard.nextButton());
    test::click(wizard.nextButton());
    ASSERT_TRUE(wizard.fileResults()->running());
    test::processEventsUntil(
        [&] { return gated->waiting() > 0 || !wizard.fileResults()->running(); });
    ASSERT_GT(gated->waiting(), 0) << "the search ended before reaching the gate";

    test::click(wizard.fileResultsPanel()->stopButton());
    gated->open();
    test::processEventsUntil([&] { return !wizard.fileResults()->running(); });
    EXPECT_EQ(wizard.statusLine(), QString::fromUtf8(texts::kSelectAndSaveStatus));
    ASSERT_NE(wizard.fileResults()->search(), nullptr) << prompts.messages.join("\n").toStdString();
    EXPECT_TRUE(wizard.fileResults()->search()->outcome.stopped);
    EXPECT_TRUE(listRows(*wizard.fileResultsPanel()->files()).contains("EARLY|FOLDER") ||
                listRows(*wizard.fileResultsPanel()->files()).contains("Early|FOLDER"))
        << listRows(*wizard.fileResultsPanel()->files()).join(", ").toStdString();
    EXPECT_TRUE(wizard.backButton()->isEnabled());
}

}  // namespace
}  // namespace qvx
