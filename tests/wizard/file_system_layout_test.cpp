// The pages and dialogs of the file-system searches at the system font and at twice its size:
// every label, button and check box shows whole inside the page's visible area, the file
// list's column titles are not cut, and the details of an identified file system can be read.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/file_list_model.h"
#include "file_system_wizard.h"
#include "fixtures/run_program.h"
#include "scripted_prompts.h"
#include "whole_texts.h"
#include "wizard/disk_panel.h"
#include "wizard/file_preview_pane.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_system_found_panel.h"
#include "wizard/file_system_partition_panel.h"
#include "wizard/opening_file_window.h"
#include "wizard/save_question_dialogs.h"
#include "wizard/search_mode_buttons.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

constexpr std::uint64_t kSectors = (16u << 20) / kSectorSize;

// Shows the dialog and lets pending events run first, so its layout has given each child its
// geometry; then every text widget that test::shownTexts reports is checked against the dialog's
// own rectangle, labelled by `where` when it fails.
void expectDialogTextsWhole(QWidget& dialog, const std::string& where) {
    dialog.show();
    QCoreApplication::processEvents();
    for (const QWidget* text : test::shownTexts(dialog)) {
        test::expectWholeText(dialog, dialog.rect(), *text, where);
    }
}

// Each test builds its own FAT16 volume holding a folder and a file with long names, so the folder
// tree, the list's Name column and the preview caption all carry wide texts.
class FileSystemPagesLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkfs.fat");
        QVX_SKIP_UNLESS_TOOL("mcopy");
        volume_ = std::make_unique<test::ToolVolume>(dir_, test::kFat16Case);
        ASSERT_TRUE(volume_->run({"mmd", "::/Holiday pictures of the summer"}));
        // The .jpg holds plain text, so its preview ends as Undecoded; the results-page test waits
        // for that state before measuring.
        ASSERT_TRUE(volume_->put("::/Holiday pictures of the summer/a picture with a long name.jpg",
                                 "not really a picture\n"));
    }

    // The wizard on its partition page in `mode`, at the size it opens with.
    std::unique_ptr<CChildDialogExDemoDlg> onPartitionPage(
        QRadioButton* (SearchModeButtons::*mode)() const) {
        // `mode` is a pointer to a SearchModeButtons getter, called on the disk panel's buttons at
        // 458, so one helper reaches the partition page for both the standard and the advance
        // search.
        auto wizard = test::wizardOver(volume_->image(), dir_, prompts_);
        EXPECT_TRUE(wizard->diskPanel()->chooseDisk(0));
        test::click((wizard->diskPanel()->modeButtons()->*mode)());
        test::click(wizard->nextButton());
        return wizard;
    }

    test::TempDir dir_;
    test::ScriptedPrompts prompts_;
    std::unique_ptr<test::ToolVolume> volume_;
};

TEST_F(FileSystemPagesLayout, StandardSearchPagesShowTheirTextsWhole) {
    // Every pass builds a fresh wizard inside the lambda, so no widget laid out in the 1.0 pass is
    // reused at 2.0.
    test::atFontSizes({1.0, 2.0}, [&](qreal factor) {
        auto wizard = onPartitionPage(&SearchModeButtons::standardButton);
        test::expectPageTextsWhole(*wizard, *wizard->fileSystemPartitionPanel(),
                                   test::atFactor("partition page", factor));

        test::click(wizard->nextButton());
        test::processEventsUntil([&] { return !wizard->fileResults()->running(); });
        FileResultsPanel& results = *wizard->fileResultsPanel();
        const int folder = test::rowNamed(*results.files(), "Holiday pictures of the summer");
        ASSERT_GE(folder, 0);
        // Opening the folder row replaces the list with the folder's contents, which is why the
        // picture's row is looked up only afterwards.
        wizard->fileResults()->openRow(folder);
        const int picture = test::rowNamed(*results.files(), "a picture with a long name.jpg");
        ASSERT_GE(picture, 0);
        results.fileList()->setCurrentIndex(results.viewIndexOf(picture));
        // The preview is read on a worker, so the page is measured only once the pane has reached
        // its final Undecoded state and shows that caption.
        test::processEventsUntil(
            [&] { return results.preview()->showing() == FilePreviewPane::Showing::Undecoded; });
        test::expectPageTextsWhole(*wizard, results, test::atFactor("results page", factor));

        const QHeaderView* header = results.fileList()->header();
        const QAbstractItemView& list = *results.fileList();
        // For the Size, Date and Time columns the section must be at least as wide as the widest
        // cell's hint, so no value is elided.
        for (const int column :
             {FileListModel::SizeColumn, FileListModel::DateColumn, FileListModel::TimeColumn}) {
            EXPECT_GE(header->sectionSize(column), list.sizeHintForColumn(column))
                << test::atFactor("results page", factor) << ": the cells of column " << column
                << " are cut";
        }
        // Every column, Name included, must also be wide enough for its own header title.
        for (int column = 0; column < header->count(); ++column) {
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
                << test::atFactor("results page", factor) << ": the title of column " << column
                << " is cut";
        }
    });
}

TEST_F(FileSystemPagesLayout, IdentifiedFileSystemsShowTheirTextsWhole) {
    test::atFontSizes({1.0, 2.0}, [&](qreal factor) {
        auto wizard = onPartitionPage(&SearchModeButtons::advanceButton);
        auto* entry = wizard->fileSystemPartitionPanel();
        entry->typeBox()->setCurrentText("FAT16");
        entry->startBox()->setText("0");
        // kSectors covers the first 16 MiB of the image: 16 << 20 is 16777216 bytes, divided by
        // the sector size.
        entry->endBox()->setText(QString::number(kSectors));
        test::click(wizard->nextButton());
        FoundFileSystemsPanel& found = *wizard->foundFileSystemsPanel();
        // Waits only until the first file system is listed, not for the scan to end; the texts
        // measured are those shown once it is selected at 513.
        test::processEventsUntil([&] { return found.fileSystems()->topLevelItemCount() > 0; });
        found.fileSystems()->setCurrentItem(found.fileSystems()->topLevelItem(0));
        test::expectPageTextsWhole(*wizard, found,
                                   test::atFactor("identified file systems", factor));
        const QTreeWidget& details = *found.details();
        ASSERT_GT(details.topLevelItemCount(), 0);
        // Each detail label in column 0 is measured in the tree's own font and must fit the
        // viewport, the area the rows are drawn in.
        for (int row = 0; row < details.topLevelItemCount(); ++row) {
            const QString text = details.topLevelItem(row)->text(0);
            EXPECT_LE(details.fontMetrics().horizontalAdvance(text), details.viewport()->width())
                << test::atFactor("identified file systems", factor) << ": \"" << text.toStdString()
                << "\" is cut";
        }
    });
}

// The dialogs are built bare, without a wizard, and each is shown at 435 before it is measured.
TEST(FileSystemDialogsLayout, SavingAndOpeningDialogsShowTheirTextsWhole) {
    test::atFontSizes({1.0, 2.0}, [](qreal factor) {
        CountingFilesDialog counting(nullptr);
        // A six-digit count, so the count field is measured holding a long number.
        counting.showCount(123456);
        expectDialogTextsWhole(counting, test::atFactor("counting", factor));

        ReplaceFileDialog replace(
            {"Holiday pictures of the summer", "IMG_0001.JPG", "IMG_0001 (2).JPG"}, nullptr);
        expectDialogTextsWhole(replace, test::atFactor("replace", factor));

        WriteErrorDialog writeError(QStringLiteral("Holiday/IMG_0001.JPG"),
                                    QStringLiteral("No space left on device"), nullptr);
        expectDialogTextsWhole(writeError, test::atFactor("write error", factor));

        // Declared before `opening`, so the parent outlives the window it holds; unlike the
        // dialogs above, OpeningFileWindow is given a parent here.
        QWidget window;
        OpeningFileWindow opening(QStringLiteral("a picture with a long name.jpg"), &window);
        expectDialogTextsWhole(opening, test::atFactor("opening", factor));
    });
}

}  // namespace
}  // namespace qvx
