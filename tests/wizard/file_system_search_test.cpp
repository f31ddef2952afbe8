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

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "controls/file_list_model.h"
#include "controls/folder_tree_model.h"
#include "fixture_card.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "scripted_prompts.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_system_partition_panel.h"
#include "wizard/search_mode_buttons.h"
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
        WizardSetup setup;
        setup.images = {volume.image().string()};
        setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
        setup.prompts = &prompts;
        CChildDialogExDemoDlg wizard(std::move(setup));
        wizard.show();

        // The disk page offers the modes; Raw Search is chosen until the user picks another.
        auto* modes = wizard.diskPanel()->modeButtons();
        EXPECT_TRUE(modes->rawButton()->isChecked());
        ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
        test::click(modes->standardButton());
        EXPECT_EQ(wizard.searchMode(), SearchModeButtons::kStandardSearch);
        test::click(wizard.nextButton());

        // The disk's one volume is listed and chosen: the entry names it.
        auto* partitionPage = wizard.fileSystemPartitionPanel();
        ASSERT_TRUE(partitionPage->isVisible());
        EXPECT_EQ(partitionPage->typeBox()->currentText(), QString(c.typeText));
        EXPECT_EQ(partitionPage->startText(), QStringLiteral("0"));
        EXPECT_EQ(partitionPage->endText(), QString::number((c.megabytes << 20) / 512));

        test::click(wizard.nextButton());
        EXPECT_EQ(wizard.wizardPage(), CChildDialogExDemoDlg::ResultsPage);
        test::processEventsUntil([&] { return !wizard.fileResults()->running(); });
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("\n").toStdString();
        EXPECT_EQ(wizard.statusLine(),
                  QStringLiteral("Select Files and Folders from left Panel Directories' Tree and "
                                 "Click on 'Save' button in Toolbar to save recovered Files and "
                                 "Folders."));

        // The root lists both folders; the deleted one says so.
        auto* panel = wizard.fileResultsPanel();
        const QStringList rootRows = listRows(*panel->files());
        EXPECT_TRUE(rootRows.contains("Keep|FOLDER")) << rootRows.join(", ").toStdString();
        const bool goneListed = std::any_of(rootRows.begin(), rootRows.end(), [](const QString& r) {
            return r.endsWith("|Deleted FOLDER");
        });
        EXPECT_TRUE(goneListed) << rootRows.join(", ").toStdString();

        // Opening a folder row lists it; its path is the current folder.
        wizard.fileResults()->openRow(rowNamed(*panel->files(), "Keep"));
        EXPECT_EQ(panel->currentFolder()->text(), QStringLiteral("Keep"));
        const QStringList keepRows = listRows(*panel->files());
        EXPECT_TRUE(keepRows.contains("Sub|FOLDER")) << keepRows.join(", ").toStdString();
        ASSERT_GE(rowNamed(*panel->files(), "notes.txt"), 0);

        // A file row opens as the first numbered copy in the working folder.
        const QString working = QDir::tempPath();
        wizard.fileResults()->openRow(rowNamed(*panel->files(), "notes.txt"));
        test::processEventsUntil([&] { return !prompts.opened.empty(); });
        const std::filesystem::path copy = prompts.opened.front().toLocalFile().toStdString();
        EXPECT_EQ(copy.filename().string().substr(0, 6), "QVXC0.");
        EXPECT_EQ(fileText(copy), "kept notes\n");
        std::filesystem::remove(copy);

        // The checked folder is saved with its subfolder, byte for byte.
        FolderTreeModel* folders = panel->folders();
        NodeId keepNode = kNoNode;
        const FolderTree& tree = *folders->tree();
        for (const TreeNode& node : tree.nodes()) {
            if (node.folder.name == "Keep") {
                keepNode = node.id;
            }
        }
        ASSERT_NE(keepNode, kNoNode);
        folders->setData(folders->indexOf(keepNode), Qt::Checked, Qt::CheckStateRole);
        const auto saved = dir / "saved";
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
}

}  // namespace
}  // namespace qvx
