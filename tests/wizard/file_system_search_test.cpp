// The Standard Search in the wizard, end to end on FAT volumes made by mkfs.fat and filled by
// mtools: the disk page's mode, the partition page filled from the disk's one volume, the
// search on the worker, the folder tree and the list with a deleted folder, a checked folder
// saved byte for byte with its folders, and a file opened into its numbered copy.
#include <QComboBox>
#include <QDir>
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

struct VolumeCase {
    const char* what;
    std::uint64_t megabytes;
    std::vector<std::string> mkfs;
    const char* typeText;
};

::testing::AssertionResult ran(const std::vector<std::string>& argv) {
    const test::ProgramRun run = test::runProgram(argv);
    if (run.exitCode != 0) {
        return ::testing::AssertionFailure() << argv[0] << " failed: " << run.err << run.out;
    }
    return ::testing::AssertionSuccess();
}

// The volume fills the image from sector 0: a disk without a partition table.
class ToolVolume {
  public:
    ToolVolume(const test::TempDir& dir, const VolumeCase& c)
        : image_(dir / "volume.img"), scratch_(dir / "scratch") {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        test::makeImage(image_, c.megabytes << 20);
        std::vector<std::string> argv = {"mkfs.fat"};
        argv.insert(argv.end(), c.mkfs.begin(), c.mkfs.end());
        argv.push_back(image_.string());
        EXPECT_TRUE(ran(argv));
    }
    ::testing::AssertionResult run(std::vector<std::string> argv) const {
        argv.insert(argv.begin() + 1, {"-i", image_.string()});
        return ran(argv);
    }
    ::testing::AssertionResult put(const std::string& path, const std::string& contents) const {
        std::ofstream(scratch_, std::ios::binary | std::ios::trunc) << contents;
        return run({"mcopy", "-o", scratch_.string(), path});
    }
    const std::filesystem::path& image() const { return image_; }

  private:
    std::filesystem::path image_;
    std::filesystem::path scratch_;
};

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Row texts of the list: "name|type".
QStringList listRows(const FileListModel& files) {
    QStringList rows;
    for (const ListRow& row : files.rows()) {
        rows << QString::fromStdString(row.name) + "|" + QString::fromUtf8(row.type.data());
    }
    return rows;
}

int rowNamed(const FileListModel& files, const std::string& name) {
    for (std::size_t i = 0; i < files.rows().size(); ++i) {
        if (files.rows()[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Chooses the first disk and Standard Search, checks the partition page's entry, and runs the
// search to its end on the results page.
void searchToResults(CChildDialogExDemoDlg& wizard, const QString& typeText,
                     std::uint64_t sectors) {
    auto* modes = wizard.diskPanel()->modeButtons();
    EXPECT_TRUE(modes->rawButton()->isChecked());
    ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
    test::click(modes->standardButton());
    EXPECT_EQ(wizard.searchMode(), SearchModeButtons::kStandardSearch);
    test::click(wizard.nextButton());

    // The disk's one volume is listed and chosen: the entry names it.
    auto* partitionPage = wizard.fileSystemPartitionPanel();
    ASSERT_TRUE(partitionPage->isVisible());
    EXPECT_EQ(partitionPage->typeBox()->currentText(), typeText);
    EXPECT_EQ(partitionPage->startText(), QStringLiteral("0"));
    EXPECT_EQ(partitionPage->endText(), QString::number(sectors));

    test::click(wizard.nextButton());
    EXPECT_EQ(wizard.wizardPage(), CChildDialogExDemoDlg::ResultsPage);
    EXPECT_FALSE(wizard.backButton()->isEnabled());
    test::processEventsUntil([&] { return !wizard.fileResults()->running(); });
    EXPECT_TRUE(wizard.backButton()->isEnabled());
    EXPECT_EQ(wizard.statusLine(), QString::fromUtf8(texts::kSelectAndSaveStatus));
}

NodeId folderNamed(const FolderTree& tree, const std::string& name) {
    for (const TreeNode& node : tree.nodes()) {
        if (node.folder.name == name) {
            return node.id;
        }
    }
    return kNoNode;
}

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

std::unique_ptr<CChildDialogExDemoDlg> wizardOver(const std::filesystem::path& image,
                                                  const test::TempDir& dir,
                                                  test::ScriptedPrompts& prompts) {
    WizardSetup setup;
    setup.images = {image.string()};
    setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
    setup.prompts = &prompts;
    auto wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
    wizard->show();
    return wizard;
}

TEST(WizardFileSystemSearch, StandardSearchListsSavesAndOpensFatFiles) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    const std::string big(70000, 'x');
    const VolumeCase cases[] = {
        {"FAT16", 16, {"-F", "16", "-s", "4"}, "FAT16"},
        {"FAT32", 40, {"-F", "32", "-s", "1"}, "FAT32"},
    };
    for (const auto& c : cases) {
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

// The partition page refuses an entry that names no volume, with the texts of the page, and
// stays; a sound entry shows the search's details.
TEST(WizardFileSystemSearch, PartitionPageChecksTheManualEntry) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    test::TempDir dir;
    const VolumeCase c{"FAT16", 16, {"-F", "16", "-s", "4"}, "FAT16"};
    const ToolVolume volume(dir, c);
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
    const VolumeCase c{"FAT16", 16, {"-F", "16", "-s", "4"}, "FAT16"};
    const ToolVolume volume(dir, c);
    ASSERT_TRUE(volume.run({"mmd", "::/Early"}));
    const QByteArray bytes = test::readFileBytes(volume.image());
    std::vector<std::byte> disk(static_cast<std::size_t>(bytes.size()));
    std::memcpy(disk.data(), bytes.constData(), disk.size());
    const std::uint64_t sectors = disk.size() / kSectorSize;
    auto gated = std::make_shared<test::GatedSource>(
        std::make_unique<MemorySectorSource>(std::move(disk)), sectors / 2);

    test::ScriptedPrompts prompts;
    WizardSetup setup;
    setup.images = {volume.image().string()};
    setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
    setup.openSource = [gated](const DiskDescriptor&) { return gated; };
    setup.prompts = &prompts;
    CChildDialogExDemoDlg wizard(std::move(setup));
    wizard.show();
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
