// Saving found files from the results page: the marked files counted first (and the counting
// stopped), names taken in the destination and write errors asked about from the saving
// worker and answered from a script, a FAT32 destination warned about before a file of 4 GiB
// or more, and the dialogs that ask, with their texts and buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <linux/magic.h>

#include <algorithm>
#include <fstream>

#include "controls/folder_tree_model.h"
#include "core/engine_observer.h"
#include "file_system_wizard.h"
#include "filesystems/fat/fat_standard_search.h"
#include "filesystems/plan_file_data.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temporary_home.h"
#include "scripted_save_questions.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_results_saving.h"
#include "wizard/file_system_texts.h"
#include "wizard/save_question_dialogs.h"
#include "wizard/save_questions.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

// The text of Keep/notes.txt; every saved or opened copy of that file must match it byte for byte.
const std::string kNotes = "kept notes\n";
// The 70000 bytes of 'x' in Keep/Sub/big.bin, compared whole after the overwrite at 663.
const std::string kBig(70000, 'x');

// Truncates before writing, so the file holds exactly `text`; used to plant a stale big.bin at 644
// and a plain file where a folder must go at 691.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A FAT16 volume holding Keep/notes.txt and Keep/Sub/big.bin, searched to the results page
// with Keep checked (and so Sub) and the destination set.
class SavingFromResults : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkfs.fat");
        QVX_SKIP_UNLESS_TOOL("mcopy");
        volume_ = std::make_unique<test::ToolVolume>(dir_, test::kFat16Case);
        ASSERT_TRUE(volume_->run({"mmd", "::/Keep"}));
        ASSERT_TRUE(volume_->run({"mmd", "::/Keep/Sub"}));
        ASSERT_TRUE(volume_->put("::/Keep/notes.txt", kNotes));
        ASSERT_TRUE(volume_->put("::/Keep/Sub/big.bin", kBig));
        wizard_ = test::wizardOver(volume_->image(), dir_, prompts_);
        test::searchToResults(*wizard_, "FAT16", (16u << 20) / kSectorSize);
        // Routes the replace and write-error questions to questions_, whose scripted replies the
        // tests below use in the order the worker asks.
        saving().setQuestions(questions_);
        FolderTreeModel* folders = wizard_->fileResultsPanel()->folders();
        const NodeId keep = test::folderNamed(*folders->tree(), "Keep");
        ASSERT_NE(keep, kNoNode);
        // The mark is set through the model's CheckStateRole; saveMarked then saves what this mark
        // covers.
        folders->setData(folders->indexOf(keep), Qt::Checked, Qt::CheckStateRole);
        wizard_->fileResultsPanel()->setDestination(QString::fromStdString(out_.string()));
    }

    FileResultsSaving& saving() { return wizard_->fileResults()->saving(); }

    // "Save" on the marks; the summary it ends with.
    QString saveKeep() {
        // Clearing the messages first lets waitForMessage find this save's summary rather than one
        // from an earlier save.
        prompts_.messages.clear();
        wizard_->fileResults()->saveMarked();
        // The counting dialog must exist as soon as saveMarked returns, before any event is
        // handled.
        EXPECT_NE(saving().countingDialog(), nullptr) << "the files are counted first";
        const QString summary = test::waitForMessage(prompts_, "Saved ");
        // Waits until the saving has fully ended after its summary, so the next call starts from
        // an idle saver.
        test::processEventsUntil([&] { return !saving().busy(); });
        return summary;
    }

    test::TempDir dir_;
    std::unique_ptr<test::ToolVolume> volume_;
    test::ScriptedPrompts prompts_;
    test::ScriptedSaveQuestions questions_;
    std::unique_ptr<CChildDialogExDemoDlg> wizard_;
    // Initialized from dir_, which is declared earlier and so constructed first; the folder itself
    // is not created here.
    fs::path out_ = dir_ / "saved";
};

TEST_F(SavingFromResults, TakenNamesAreAskedFromTheWorkerAndDoneAsAnswered) {
    // The destination starts empty, so the first save asks nothing.
    EXPECT_TRUE(saveKeep().startsWith("Saved 2 of 2 "));
    EXPECT_TRUE(questions_.replaceAsked.empty());
    // Both targets now exist, notes.txt from the first save and a stale big.bin, so the next save
    // asks about each.
    writeText(out_ / "Keep" / "Sub" / "big.bin", "stale");

    // Rename one, skip the other.
    questions_.replaceReplies = {{ReplaceChoice::Rename, "renamed.txt", false},
                                 {ReplaceChoice::Skip, "", false}};
    // Replies are used in the order asked: notes.txt is renamed to renamed.txt, big.bin is skipped
    // and keeps the text "stale".
    QString summary = saveKeep();
    ASSERT_EQ(questions_.replaceAsked.size(), 2u);
    EXPECT_EQ(questions_.replaceAsked[0].folder, "Keep");
    EXPECT_EQ(questions_.replaceAsked[0].existingName, "notes.txt");
    // The suggestion adds " (2)" before the extension: notes.txt becomes notes (2).txt.
    EXPECT_EQ(questions_.replaceAsked[0].suggestedName, "notes (2).txt");
    EXPECT_EQ(questions_.replaceAsked[1].folder, "Keep/Sub");
    EXPECT_EQ(test::fileText(out_ / "Keep" / "renamed.txt"), kNotes);
    EXPECT_EQ(test::fileText(out_ / "Keep" / "Sub" / "big.bin"), "stale");
    EXPECT_TRUE(summary.contains("1 file was skipped")) << summary.toStdString();

    // Overwrite, for all: asked once, both replaced.
    questions_.replaceReplies = {{ReplaceChoice::Overwrite, "", true}};
    // A single Overwrite reply with applyToAll set answers for both files, so the number of
    // questions rises by one, from 2 to 3.
    summary = saveKeep();
    EXPECT_EQ(questions_.replaceAsked.size(), 3u);
    EXPECT_EQ(test::fileText(out_ / "Keep" / "Sub" / "big.bin"), kBig);
    EXPECT_EQ(test::fileText(out_ / "Keep" / "notes.txt"), kNotes);
    EXPECT_TRUE(summary.startsWith("Saved 2 of 2 ")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("2 files replaced a file of the same name."))
        << summary.toStdString();

    // Cancel: nothing more is written.
    questions_.replaceReplies.clear();
    // With no reply scripted, the one question raised ends the save with both files unsaved, so
    // replaceAsked grows only to 4.
    summary = saveKeep();
    EXPECT_EQ(questions_.replaceAsked.size(), 4u);
    EXPECT_TRUE(summary.contains("Cancelled: 2 files were not saved.")) << summary.toStdString();
    // The suggested name is not used either: no new file appears in Keep.
    EXPECT_FALSE(fs::exists(out_ / "Keep" / "notes (2).txt"));
}

// A destination typed as a relative path lands below the home folder, not in the folder the
// program was started from.
TEST_F(SavingFromResults, ATypedRelativeDestinationIsTakenFromTheHomeFolder) {
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    // For as long as homeForTest lives, the home folder is dir_/home, and the relative destination
    // must land below it.
    const test::TemporaryHome homeForTest(home);
    wizard_->fileResultsPanel()->setDestination("recovered/cards");
    EXPECT_TRUE(saveKeep().startsWith("Saved 2 of 2 "));
    EXPECT_EQ(test::fileText(home / "recovered" / "cards" / "Keep" / "notes.txt"), kNotes);
    // The relative path must not also be resolved against the working folder.
    EXPECT_FALSE(fs::exists(fs::current_path() / "recovered"));
}

TEST_F(SavingFromResults, AWriteErrorAsksAbortSkipOrSkipAll) {
    fs::create_directories(out_);
    // A plain file named Keep stands where the Keep folder must be created, so writing either file
    // fails.
    writeText(out_ / "Keep", "a file where the folder should be");

    // Skip answers for notes.txt and SkipAll for big.bin; both files are asked about because
    // SkipAll comes only with the second.
    questions_.writeErrorReplies = {WriteErrorChoice::Skip, WriteErrorChoice::SkipAll};
    QString summary = saveKeep();
    EXPECT_EQ(questions_.writeErrorsAsked, (QStringList{"Keep/notes.txt", "Keep/Sub/big.bin"}));
    EXPECT_FALSE(questions_.writeErrorTexts.front().isEmpty());
    EXPECT_TRUE(summary.startsWith("Saved 0 of 2 ")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("2 files could not be saved")) << summary.toStdString();

    // Both write-error replies were used above; with none left, the first question, for notes.txt,
    // ends the save, as the Abort summary shows.
    questions_.writeErrorsAsked.clear();
    summary = saveKeep();  // Abort
    EXPECT_EQ(questions_.writeErrorsAsked, QStringList{"Keep/notes.txt"});
    EXPECT_TRUE(summary.contains("Aborted after a write error: 1 file was not saved."))
        << summary.toStdString();
    // Neither save touched the blocking file.
    EXPECT_EQ(test::fileText(out_ / "Keep"), "a file where the folder should be");
}

TEST_F(SavingFromResults, StoppingTheCountWritesNothing) {
    wizard_->fileResults()->saveMarked();
    CountingFilesDialog* counting = saving().countingDialog();
    ASSERT_NE(counting, nullptr);
    EXPECT_TRUE(counting->isVisible());
    EXPECT_EQ(counting->windowTitle(), QString::fromUtf8(texts::kCountingTitle));
    // Before any event is handled: the count cannot have been handed over yet.
    counting->stopButton()->click();
    // After the stop the saver goes idle without writing anything, without a summary, and drops
    // its counting dialog.
    test::processEventsUntil([&] { return !saving().busy(); });
    EXPECT_FALSE(fs::exists(out_ / "Keep"));
    EXPECT_TRUE(prompts_.messages.isEmpty()) << prompts_.messages.join("\n").toStdString();
    EXPECT_EQ(saving().countingDialog(), nullptr);
    // The page saves again afterwards.
    EXPECT_TRUE(saveKeep().startsWith("Saved 2 of 2 "));
}

// The filter over the list: by name, by type, deleted only. What it hides is neither opened
// by a double click on the row shown in its place nor saved by "Save All".
TEST_F(SavingFromResults, TheListFilterDecidesWhatIsShownOpenedAndSavedByName) {
    FileResultsPanel* panel = wizard_->fileResultsPanel();
    // Opening Keep fills the list with its two rows, the folder Sub and notes.txt.
    wizard_->fileResults()->openRow(test::rowNamed(*panel->files(), "Keep"));
    ASSERT_EQ(test::listRows(*panel->files()).size(), 2);
    const int sub = test::rowNamed(*panel->files(), "Sub");
    const int notes = test::rowNamed(*panel->files(), "notes.txt");
    EXPECT_EQ(panel->shownRows(), (std::vector<int>{sub, notes}));

    // The type of notes.txt is read from its row, so the filter box is checked for whatever type
    // the model gave that row.
    const QString notesType = QString::fromUtf8(panel->files()->rowAt(notes)->type.data());
    QStringList types;
    for (int i = 0; i < panel->typeFilterBox()->count(); ++i) {
        types << panel->typeFilterBox()->itemText(i);
    }
    EXPECT_EQ(types.front(), "All Types");
    EXPECT_TRUE(types.contains("FOLDER"));
    EXPECT_TRUE(types.contains(notesType));
    // Choosing FOLDER leaves only Sub; index 0, All Types, brings every row back.
    panel->typeFilterBox()->setCurrentText("FOLDER");
    EXPECT_EQ(panel->shownRows(), std::vector<int>{sub});
    panel->typeFilterBox()->setCurrentIndex(0);
    // Nothing on this volume is deleted, so the deleted-only box hides every row.
    panel->deletedOnlyBox()->setChecked(true);
    EXPECT_TRUE(panel->shownRows().empty());
    panel->deletedOnlyBox()->setChecked(false);

    // The name filter matches regardless of case: NOTES shows notes.txt.
    test::typeInto(panel->nameFilterBox(), "NOTES");
    EXPECT_EQ(panel->shownRows(), std::vector<int>{notes});
    // The first row shown is notes.txt, though the list's first row is Sub.
    emit panel->fileList()->doubleClicked(panel->fileList()->model()->index(0, 0));
    // The double click hands a copy's URL to prompts_.opened; its bytes being those of notes.txt
    // shows that view row 0 was mapped to the right model row.
    test::processEventsUntil([&] { return !prompts_.opened.empty(); });
    const fs::path copy = prompts_.opened.front().toLocalFile().toStdString();
    EXPECT_EQ(test::fileText(copy), kNotes);
    fs::remove(copy);

    prompts_.messages.clear();
    // saveAll takes only the rows the filter shows, so one file is saved and the hidden Sub folder
    // is never created.
    wizard_->fileResults()->saveAll();
    EXPECT_TRUE(test::waitForMessage(prompts_, "Saved ").startsWith("Saved 1 of 1 "));
    EXPECT_EQ(test::fileText(out_ / "Keep" / "notes.txt"), kNotes);
    EXPECT_FALSE(fs::exists(out_ / "Keep" / "Sub"));
}

// Stop in the progress window while the second file is read: the first stays saved, nothing
// of the second is left, and the summary says the saving was stopped.
TEST(WizardFileSaving, StopWhileSavingKeepsTheFilesDone) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat");
    QVX_SKIP_UNLESS_TOOL("mcopy");
    test::TempDir dir;
    const test::ToolVolume volume(dir, test::kFat16Case);
    ASSERT_TRUE(volume.run({"mmd", "::/Keep"}));
    ASSERT_TRUE(volume.put("::/Keep/notes.txt", kNotes));
    // Read in more than one piece, so that the stop finds it half read.
    ASSERT_TRUE(volume.put("::/Keep/big.bin", std::string(3 << 19, 'y')));
    // Where big.bin's data starts, found by the engine on the image: the gate.
    const std::uint64_t sectors = fs::file_size(volume.image()) / kSectorSize;
    auto probe = test::gatedCopy(volume.image(), sectors);
    probe->open();
    // The engine's own FAT search and planFileData locate big.bin's extents, so the gate below
    // sits exactly at its first data sector, whatever layout mkfs.fat chose.
    auto found = fat::standardFatSearch(*probe, {PartitionFileSystem::Fat16, 0, sectors},
                                        silentObserver(), {});
    ASSERT_TRUE(found);
    const NodeId keep = test::folderNamed(found->tree, "Keep");
    ASSERT_NE(keep, kNoNode);
    const auto& files = found->tree.node(keep).files;
    const auto big = std::find_if(files.begin(), files.end(),
                                  [](const FoundEntry& file) { return file.name == "big.bin"; });
    ASSERT_NE(big, files.end());
    auto data = planFileData(*probe, *found, *big);
    ASSERT_TRUE(data && !data->extents.empty());

    // Open during the search, then closed at 797: from then on a read of big.bin's first data
    // sector waits.
    auto gated = test::gatedCopy(volume.image(), data->extents.front().sector);
    gated->open();  // for the search, which may read any sector
    test::ScriptedPrompts prompts;
    auto wizard = test::wizardOver(volume.image(), dir, prompts, gated);
    test::searchToResults(*wizard, "FAT16", sectors);
    gated->close();
    FolderTreeModel* folders = wizard->fileResultsPanel()->folders();
    folders->setData(folders->indexOf(test::folderNamed(*folders->tree(), "Keep")), Qt::Checked,
                     Qt::CheckStateRole);
    const fs::path out = dir / "saved";
    wizard->fileResultsPanel()->setDestination(QString::fromStdString(out.string()));
    wizard->fileResults()->saveMarked();
    // A waiting read means the saving worker is blocked on big.bin's first data sector.
    test::processEventsUntil([&] { return gated->waiting() > 0; });

    FileResultsSaving& saving = wizard->fileResults()->saving();
    QProgressDialog* progress = saving.progressDialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    auto* stop = progress->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), "Stop");
    stop->click();
    // Opened only after the click, so the blocked read returns and the worker then meets the stop.
    gated->open();
    const QString summary = test::waitForMessage(prompts, "Saved ");
    EXPECT_TRUE(summary.startsWith("Saved 1 of 2 ")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Stopped: 1 file was not saved.")) << summary.toStdString();
    EXPECT_EQ(test::fileText(out / "Keep" / "notes.txt"), kNotes);
    std::vector<std::string> left;
    // Listing Keep shows that no part of big.bin was left behind, only notes.txt.
    for (const auto& entry : fs::directory_iterator(out / "Keep")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

// A file of 4 GiB (a hole on an NTFS volume) among the marked files and a destination on FAT:
// the user is warned before anything is written, and either gives the save up or saves the
// other files.
TEST(WizardFileSaving, AFat32DestinationIsWarnedAboutBeforeAFileOf4GiB) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    // 32 << 20 bytes is a 32 MiB volume; its sector count is the search range at 844.
    const std::uint64_t bytes = 32 << 20;
    test::NtfsTestVolume volume(bytes);
    ASSERT_TRUE(volume.ready());
    const test::FileBytes small = test::textBytes(3000);
    // huge.bin is created empty and then given 4294967296 bytes, 2^32, one byte more than FAT32's
    // largest file of 4 GiB minus one; its data is a hole, so the 32 MiB volume holds it.
    ASSERT_TRUE(volume.write({
        test::line({"write", "/small.txt", volume.host("small", small)}),
        test::line({"create", "/huge.bin"}),
        test::line({"size", "/huge.bin", "4294967296"}),
    }));
    test::TempDir dir;
    test::ScriptedPrompts prompts;
    auto wizard = test::wizardOver(volume.image(), dir, prompts);
    test::searchToResults(*wizard, "NTFS", bytes / kSectorSize);
    FileResultsSaving& saving = wizard->fileResults()->saving();
    std::vector<fs::path> probed;
    // The probe records each folder it is asked about and reports MSDOS_SUPER_MAGIC, the statfs
    // type of FAT volumes, for every one.
    saving.setDestinationProbe([&](const fs::path& folder) -> std::optional<std::int64_t> {
        probed.push_back(folder);
        return MSDOS_SUPER_MAGIC;
    });
    const fs::path out = dir / "saved";
    wizard->fileResultsPanel()->setDestination(QString::fromStdString(out.string()));
    ASSERT_GE(test::rowNamed(*wizard->fileResultsPanel()->files(), "huge.bin"), 0);

    // Answering No ends the save before anything is written: one question naming FAT32 and
    // huge.bin only, one probe of `out`, and no `out` folder.
    prompts.answerYes = false;
    wizard->fileResults()->saveAll();
    test::processEventsUntil([&] { return !saving.busy(); });
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains("FAT32")) << prompts.questions[0].toStdString();
    EXPECT_TRUE(prompts.questions[0].contains("huge.bin")) << prompts.questions[0].toStdString();
    EXPECT_FALSE(prompts.questions[0].contains("small.txt"));
    EXPECT_EQ(probed, std::vector<fs::path>{out});
    EXPECT_FALSE(fs::exists(out));

    // Answering Yes saves the rest: a second question is asked, huge.bin is left out and small.txt
    // arrives whole.
    prompts.answerYes = true;
    wizard->fileResults()->saveAll();
    const QString summary = test::waitForMessage(prompts, "Saved ");
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_FALSE(fs::exists(out / "huge.bin"));
    const std::string saved = test::fileText(out / "small.txt");
    EXPECT_EQ(saved, std::string(small.begin(), small.end())) << summary.toStdString();
}

// The real dialogs: their texts, the default button, and the answer each button (and Esc)
// gives back.
TEST(WizardFileSaving, TheSaveDialogsAnswerByTheirButtons) {
    // DialogSaveQuestions shows the real dialogs; each case below asks once and then acts on the
    // dialog it opened.
    DialogSaveQuestions asker;
    const ReplaceQuestion question{"Keep", "notes.txt", "notes (2).txt"};
    struct ReplaceCase {
        const char* what;
        std::function<void(ReplaceFileDialog&)> act;
        ReplaceChoice choice;
        std::string newName;
        bool applyToAll;
    };
    // Each case names its action on the dialog and the reply it must give; Rename without typing
    // keeps the suggestion notes (2).txt, typing replaces it and the check box carries applyToAll,
    // and Esc answers Skip rather than Cancel.
    const ReplaceCase replaceCases[] = {
        {"Overwrite", [](ReplaceFileDialog& d) { test::click(d.overwriteButton()); },
         ReplaceChoice::Overwrite, "", false},
        {"Rename, typed, for all",
         [](ReplaceFileDialog& d) {
             test::typeInto(d.newName(), "typed.txt");
             d.applyToAll()->setChecked(true);
             test::click(d.renameButton());
         },
         ReplaceChoice::Rename, "typed.txt", true},
        {"Rename as suggested", [](ReplaceFileDialog& d) { test::click(d.renameButton()); },
         ReplaceChoice::Rename, "notes (2).txt", false},
        {"Skip", [](ReplaceFileDialog& d) { test::click(d.skipButton()); }, ReplaceChoice::Skip, "",
         false},
        {"Esc", [](ReplaceFileDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         ReplaceChoice::Skip, "", false},
        {"Cancel", [](ReplaceFileDialog& d) { test::click(d.cancelButton()); },
         ReplaceChoice::Cancel, "", false},
    };
    for (const ReplaceCase& c : replaceCases) {
        SCOPED_TRACE(c.what);
        // A fresh, shown window for each case, so findChild finds only this case's dialog, which
        // goes with the window at the end of the pass.
        QWidget window;
        window.show();
        std::vector<ReplaceReply> replies;
        // The callback collects every reply, so 927 can require exactly one.
        asker.askReplace(&window, question, [&](ReplaceReply reply) { replies.push_back(reply); });
        auto* dialog = window.findChild<ReplaceFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Replace File Confirmation");
        // The existing file is shown as folder/name and cannot be edited.
        EXPECT_EQ(dialog->existingName()->text(), "Keep/notes.txt");
        EXPECT_TRUE(dialog->existingName()->isReadOnly());
        EXPECT_EQ(dialog->newName()->text(), "notes (2).txt");
        EXPECT_EQ(dialog->applyToAll()->text(), "Apply the answer to all the files");
        EXPECT_TRUE(dialog->overwriteButton()->isDefault());
        QStringList labels;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            labels << label->text();
        }
        EXPECT_TRUE(labels.contains("File Name            :"));
        EXPECT_TRUE(labels.contains("New File Name    :"));
        c.act(*dialog);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].choice, c.choice);
        EXPECT_EQ(replies[0].newName, c.newName);
        EXPECT_EQ(replies[0].applyToAll, c.applyToAll);
        // Giving an answer hides the dialog.
        EXPECT_FALSE(dialog->isVisible());
    }

    struct ErrorCase {
        const char* what;
        std::function<void(WriteErrorDialog&)> act;
        WriteErrorChoice choice;
    };
    // Here too Esc answers Skip; the default button is Abort.
    const ErrorCase errorCases[] = {
        {"Abort", [](WriteErrorDialog& d) { test::click(d.abortButton()); },
         WriteErrorChoice::Abort},
        {"Skip", [](WriteErrorDialog& d) { test::click(d.skipButton()); }, WriteErrorChoice::Skip},
        {"Skip All", [](WriteErrorDialog& d) { test::click(d.skipAllButton()); },
         WriteErrorChoice::SkipAll},
        {"Esc", [](WriteErrorDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         WriteErrorChoice::Skip},
    };
    for (const ErrorCase& c : errorCases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.show();
        std::vector<WriteErrorChoice> choices;
        asker.askWriteError(&window, "Keep/notes.txt", "Cannot write: No space left on device",
                            [&](WriteErrorChoice choice) { choices.push_back(choice); });
        auto* dialog = window.findChild<WriteErrorDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Error Writing Destination");
        // In Qt button texts '&' marks the next letter as the Alt shortcut; Skip All has none.
        EXPECT_EQ(dialog->abortButton()->text(), "&Abort");
        EXPECT_EQ(dialog->skipButton()->text(), "&Skip");
        EXPECT_EQ(dialog->skipAllButton()->text(), "Skip All");
        EXPECT_TRUE(dialog->abortButton()->isDefault());
        EXPECT_TRUE(dialog->text()->text().contains("Keep/notes.txt"));
        EXPECT_TRUE(dialog->text()->text().contains("No space left on device"));
        c.act(*dialog);
        // Each button gives exactly one answer.
        EXPECT_EQ(choices, std::vector<WriteErrorChoice>{c.choice});
    }

    CountingFilesDialog counting(nullptr);
    // The button text carries a trailing space.
    EXPECT_EQ(counting.stopButton()->text(), "Stop ");
    EXPECT_TRUE(counting.stopButton()->isDefault());
    counting.show();
    // The count field stays hidden until the first showCount call.
    EXPECT_FALSE(counting.countField()->isVisible()) << "no count before the first";
    counting.showCount(1234);
    EXPECT_TRUE(counting.countField()->isVisible());
    EXPECT_EQ(counting.countField()->text(), "1234");
}

}  // namespace
}  // namespace qvx
