/*
 * Helpers for the wizard's file-system search tests: they build FAT images with mkfs.fat and
 * mtools, read results back, and drive a shown wizard. ToolVolume formats its image in the
 * constructor, so run and put only write into a volume that already exists. wizardOver builds a
 * wizard over one image, optionally read through a given sector source such as gatedCopy's
 * in-memory copy. searchToResults then walks that wizard from the disk page to the end of a
 * standard search.
 */
#include "file_system_wizard.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/memory_sector_source.h"
#include "fixture_card.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_system_partition_panel.h"
#include "wizard/file_system_texts.h"
#include "wizard/search_mode_buttons.h"
#include "wizard_driver.h"

namespace qvx::test {

::testing::AssertionResult ran(const std::vector<std::string>& argv) {
    const ProgramRun run = runProgram(argv);
    // Any nonzero exit becomes a failure carrying the program name and its error and normal
    // output, so a failed ASSERT_TRUE shows why the tool failed.
    if (run.exitCode != 0) {
        return ::testing::AssertionFailure() << argv[0] << " failed: " << run.err << run.out;
    }
    return ::testing::AssertionSuccess();
}

ToolVolume::ToolVolume(const TempDir& dir, const VolumeCase& c)
    : image_(dir / "volume.img"), scratch_(dir / "scratch") {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // The image is sized from the case: kFat16Case gives 16 << 20 = 16777216 bytes, and mkfs.fat
    // then formats it from sector 0 with the case's options.
    makeImage(image_, c.megabytes << 20);
    std::vector<std::string> argv = {"mkfs.fat"};
    argv.insert(argv.end(), c.mkfs.begin(), c.mkfs.end());
    argv.push_back(image_.string());
    // EXPECT rather than ASSERT: a failed format is reported, but the object is still built, so
    // later mtools calls fail as well.
    EXPECT_TRUE(ran(argv));
}

::testing::AssertionResult ToolVolume::run(std::vector<std::string> argv) const {
    // mtools takes -i and the image right after the command name, so {"mmd", "::/Keep"} becomes
    // mmd -i volume.img ::/Keep; argv must hold at least the command.
    argv.insert(argv.begin() + 1, {"-i", image_.string()});
    return ran(argv);
}

::testing::AssertionResult ToolVolume::put(const std::string& path,
                                           const std::string& contents) const {
    // One scratch file serves every put because it is truncated each time; -o lets mcopy overwrite
    // an existing target.
    std::ofstream(scratch_, std::ios::binary | std::ios::trunc) << contents;
    return run({"mcopy", "-o", scratch_.string(), path});
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes; an unreadable file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QStringList listRows(const FileListModel& files) {
    QStringList rows;
    for (const ListRow& row : files.rows()) {
        rows << QString::fromStdString(row.name) + "|" + QString::fromUtf8(row.type.data());
    }
    return rows;
}

int rowNamed(const FileListModel& files, const std::string& name) {
    for (std::size_t i = 0; i < files.rows().size(); ++i) {
        // Names must match exactly; the first match wins, and -1 means none.
        if (files.rows()[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

NodeId folderNamed(const FolderTree& tree, const std::string& name) {
    for (const TreeNode& node : tree.nodes()) {
        if (node.folder.name == name) {
            return node.id;
        }
    }
    return kNoNode;
}

std::unique_ptr<CChildDialogExDemoDlg> wizardOver(const std::filesystem::path& image,
                                                  const TempDir& dir, ScriptedPrompts& prompts,
                                                  std::shared_ptr<SectorSource> source) {
    WizardSetup setup;
    setup.images = {image.string()};
    // The disk list is built over a separate sys folder under dir, so the given image is the only
    // disk, disk 0.
    setup.listDisks = imagesOnlyDiskList(dir / "sys");
    setup.prompts = &prompts;
    // With a source, opening any disk returns that same shared source instead of reading the
    // image.
    if (source) {
        setup.openSource = [source](const DiskDescriptor&) { return source; };
    }
    auto wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
    // The wizard is shown so that page visibility checks such as the one in searchToResults can
    // hold.
    wizard->show();
    return wizard;
}

std::shared_ptr<GatedSource> gatedCopy(const std::filesystem::path& image, std::uint64_t gate) {
    const QByteArray bytes = readFileBytes(image);
    std::vector<std::byte> disk(static_cast<std::size_t>(bytes.size()));
    std::memcpy(disk.data(), bytes.constData(), disk.size());
    return std::make_shared<GatedSource>(std::make_unique<MemorySectorSource>(std::move(disk)),
                                         gate);
}

void searchToResults(CChildDialogExDemoDlg& wizard, const QString& typeText,
                     std::uint64_t sectors) {
    auto* modes = wizard.diskPanel()->modeButtons();
    // Raw search is expected as the starting mode before the standard button is clicked.
    EXPECT_TRUE(modes->rawButton()->isChecked());
    ASSERT_TRUE(wizard.diskPanel()->chooseDisk(0));
    click(modes->standardButton());
    EXPECT_EQ(wizard.searchMode(), SearchModeButtons::kStandardSearch);
    click(wizard.nextButton());

    // The disk's one volume is listed and chosen: the entry names it.
    auto* partitionPage = wizard.fileSystemPartitionPanel();
    ASSERT_TRUE(partitionPage->isVisible());
    EXPECT_EQ(partitionPage->typeBox()->currentText(), typeText);
    EXPECT_EQ(partitionPage->startText(), QStringLiteral("0"));
    EXPECT_EQ(partitionPage->endText(), QString::number(sectors));

    click(wizard.nextButton());
    EXPECT_EQ(wizard.wizardPage(), CChildDialogExDemoDlg::ResultsPage);
    // Back stays disabled while the search runs and is expected to come back once it ends.
    EXPECT_FALSE(wizard.backButton()->isEnabled());
    processEventsUntil([&] { return !wizard.fileResults()->running(); });
    EXPECT_TRUE(wizard.backButton()->isEnabled());
    EXPECT_EQ(wizard.statusLine(), QString::fromUtf8(texts::kSelectAndSaveStatus));
}

QString waitForMessage(ScriptedPrompts& prompts, const QString& start) {
    // Searched again on each check, because messages grows while events are handled; the first
    // matching message is returned.
    const auto shown = [&] {
        return std::find_if(prompts.messages.begin(), prompts.messages.end(),
                            [&](const QString& text) { return text.startsWith(start); });
    };
    processEventsUntil([&] { return shown() != prompts.messages.end(); });
    return *shown();
}

}  // namespace qvx::test
