/*
 * Checks saveFiles, which reads each planned file's sectors from a SectorSource and writes them
 * under the destination folder, reporting each file to a sink, progress to an observer, and totals
 * in a SaveOutcome that saveSummary turns into text. The save helper runs one save and gathers
 * outcome, reports and observed progress together. Tests cover exact byte contents, names already
 * taken in the destination, unreadable sectors, a disk that stops answering, a user stop mid-file,
 * the replace and write-error questions with their answers for all, and a destination that cannot
 * be a folder. Each test builds its disk in memory and its destination in a temporary folder.
 */
#include "results/save_step.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stop_token>
#include <vector>

#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"
#include "fixtures/read_file.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

// A disk whose every byte tells its own offset (mod 251), so a saved file shows where it came
// from.
std::vector<std::byte> countingDisk(std::uint64_t sectors) {
    std::vector<std::byte> disk(sectors * kSectorSize);
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // 251 does not divide 512, so neighbouring sectors start at different values and a read
        // from the wrong sector gives different bytes.
        disk[i] = static_cast<std::byte>(i % 251);
    }
    return disk;
}

// The bytes of the disk that a saved file must hold, as text to compare with the file.
std::string diskBytes(const std::vector<std::byte>& disk, const SectorExtent& extent) {
    // The extent must lie within disk, as it does in each use below.
    const auto* from =
        reinterpret_cast<const char*>(disk.data()) + extent.firstSector * kSectorSize;
    return {from, static_cast<std::size_t>(extent.byteLength)};
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no set order, so names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const fs::path& file, const std::string& text) {
    // Binary mode writes the text byte for byte.
    std::ofstream(file, std::ios::binary) << text;
}

class Observed final : public EngineObserver {
  public:
    // Only the progress label is kept; other text fields are ignored.
    void onText(TextField field, std::string_view text) override {
        if (field == TextField::ProgressLabel) {
            labels.emplace_back(text);
        }
    }
    void onProgress(int percent, std::string_view) override { percents.push_back(percent); }
    std::vector<std::string> labels;
    std::vector<int> percents;
};

struct Saving {
    Result<SaveOutcome> outcome;
    std::vector<SaveReport> reports;
    Observed observed;
};

// Each call gets its own sink and observer, so the reports and progress belong to this save alone.
Saving save(SectorSource& source, const SavePlan& plan, std::stop_token stop = {},
            const SaveQuestions& questions = {}) {
    FoundList<SaveReport> sink;
    Observed observed;
    auto outcome = saveFiles(source, plan, sink, observed, stop, questions);
    return Saving{std::move(outcome), std::move(sink.items), std::move(observed)};
}

TEST(SaveFiles, WritesEachFileCutToItsLengthIntoItsFolderAndReportsInPlanOrder) {
    test::TempDir dir;
    const auto disk = countingDisk(3000);
    MemorySectorSource source(disk);
    // Across read runs and ending inside a sector; one sector exactly; a subfolder made.
    const SectorExtent big{7, 1500 * 512 + 100}, one{2000, 512}, deep{2100, 33};
    const SavePlan plan{dir / "out",
                        {{"a.jpg", big, ""}, {"b.png", one, ""}, {"c.gif", deep, "x/y"}}};

    const auto saving = save(source, plan);
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    EXPECT_EQ(test::readFile(dir / "out" / "a.jpg"), diskBytes(disk, big));
    EXPECT_EQ(test::readFile(dir / "out" / "b.png"), diskBytes(disk, one));
    EXPECT_EQ(test::readFile(dir / "out" / "x" / "y" / "c.gif"), diskBytes(disk, deep));
    EXPECT_EQ(entries(dir / "out"), (std::vector<std::string>{"a.jpg", "b.png", "x"}));

    ASSERT_EQ(saving.reports.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each report carries its item's index in the plan, and reports arrive in plan order.
        EXPECT_EQ(saving.reports[i].item, i);
        EXPECT_FALSE(saving.reports[i].failure);
        EXPECT_FALSE(saving.reports[i].renamed);
    }
    EXPECT_EQ(saving.reports[2].savedName, "x/y/c.gif");
    const SaveOutcome& outcome = *saving.outcome;
    EXPECT_EQ(outcome.saved, 3u);
    EXPECT_EQ(outcome.step.found, 3u);
    EXPECT_EQ(outcome.failed + outcome.renamed, 0u);
    EXPECT_FALSE(outcome.step.stopped);
    EXPECT_EQ(saving.observed.labels,
              (std::vector<std::string>{"Files  1 of 3", "Files  2 of 3", "Files  3 of 3"}));
    ASSERT_FALSE(saving.observed.percents.empty());
    // Percentages never go down and end at 100.
    EXPECT_TRUE(std::is_sorted(saving.observed.percents.begin(), saving.observed.percents.end()));
    EXPECT_EQ(saving.observed.percents.back(), 100);
    EXPECT_EQ(saveSummary(outcome), "Saved 3 of 3 files in " + (dir / "out").string() + ".");
}

// Whatever already lies in the destination under a planned name (a file, a link to a file
// outside, a dangling link) stays as it is: the new file gets a numbered name.
TEST(SaveFiles, NeverReplacesNorFollowsWhatTheDestinationHoldsUnderAPlannedName) {
    test::TempDir dir;
    const auto disk = countingDisk(16);
    MemorySectorSource source(disk);
    const auto out = dir / "out";
    fs::create_directories(out);
    writeText(out / "old.jpg", "the first run's picture");
    writeText(dir / "precious", "not to be written");
    fs::create_symlink(dir / "precious", out / "link.jpg");
    fs::create_symlink(dir / "nowhere", out / "dangling.jpg");
    const SectorExtent extent{1, 700};
    const SavePlan plan{
        out, {{"old.jpg", extent, ""}, {"link.jpg", extent, ""}, {"dangling.jpg", extent, ""}}};

    // No questions are given, so taken names get numbered names without asking.
    const auto saving = save(source, plan);
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    EXPECT_EQ(test::readFile(out / "old.jpg"), "the first run's picture");
    // Nothing was written through the link, and the dangling link's target was not created.
    EXPECT_EQ(test::readFile(dir / "precious"), "not to be written");
    EXPECT_TRUE(fs::is_symlink(out / "link.jpg"));
    EXPECT_TRUE(fs::is_symlink(out / "dangling.jpg"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    ASSERT_EQ(saving.reports.size(), 3u);
    for (const SaveReport& report : saving.reports) {
        SCOPED_TRACE(report.requestedName);
        EXPECT_FALSE(report.failure);
        EXPECT_TRUE(report.renamed);
        // savedName is relative to the destination, so it opens as out / savedName.
        EXPECT_NE(report.savedName, report.requestedName);
        EXPECT_EQ(test::readFile(out / report.savedName), diskBytes(disk, extent));
    }
    EXPECT_EQ(saving.outcome->renamed, 3u);
    EXPECT_EQ(saving.outcome->saved, 3u);
    const std::string summary = saveSummary(*saving.outcome);
    EXPECT_NE(summary.find("old.jpg as " + saving.reports[0].savedName), std::string::npos)
        << summary;
}

TEST(SaveFiles, GoesOnPastAFileThatCannotBeSavedAndSaysWhy) {
    test::TempDir dir;
    const auto disk = countingDisk(16);
    // Sector 3, inside holed.jpg's sectors 2 to 4, is the one that fails to read.
    MemorySectorSource source(disk, {3});
    const SavePlan plan{dir / "out",
                        {{"past.jpg", SectorExtent{15, 1024}, ""},  // runs past the disk's end
                         {"bad/name", SectorExtent{0, 10}, ""},     // not a file name
                         {"holed.jpg", SectorExtent{2, 3 * 512}, ""}}};

    const auto saving = save(source, plan);
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    ASSERT_EQ(saving.reports.size(), 3u);
    EXPECT_TRUE(saving.reports[0].failure);
    EXPECT_TRUE(saving.reports[1].failure);
    EXPECT_FALSE(saving.reports[2].failure);
    // Neither failed file leaves anything behind.
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"holed.jpg"});

    // The unreadable sector is saved as zeros and counted.
    auto expected = diskBytes(disk, {2, 3 * 512});
    // Bytes 512 to 1023 of the extent are sector 3.
    std::fill(expected.begin() + 512, expected.begin() + 1024, '\0');
    EXPECT_EQ(test::readFile(dir / "out" / "holed.jpg"), expected);
    EXPECT_EQ(saving.reports[2].unreadableSectors, 1u);
    EXPECT_EQ(saving.outcome->step.unreadable.count(), 1u);

    EXPECT_EQ(saving.outcome->saved, 1u);
    EXPECT_EQ(saving.outcome->failed, 2u);
    const std::string summary = saveSummary(*saving.outcome);
    for (const char* expectedText : {"Saved 1 of 3 files", "2 files could not be saved",
                                     "past.jpg: ", "bad/name: ", "1 sector could not be read"}) {
        EXPECT_NE(summary.find(expectedText), std::string::npos) << expectedText << "\n" << summary;
    }
}

// The summary lists the first renamed and failed files by name and says how many more there
// were, so a long list never reads as complete when it is not.
TEST(SaveSummary, SaysHowManyMoreThanTheNamedOnes) {
    SaveOutcome outcome;
    outcome.destination = "/media/backup";
    outcome.planned = 40;
    outcome.saved = 25;
    outcome.renamed = 25;
    outcome.failed = 15;
    for (std::size_t n = 0; n < SaveOutcome::kMaxNoted; ++n) {
        SaveReport report;
        report.requestedName = fmt::format("p{}.jpg", n);
        if (n % 2 == 0) {
            report.renamed = true;
            report.savedName = fmt::format("p{} (2).jpg", n);
        } else {
            report.failure = Error{ErrorCode::Io, "disk full", {}};
        }
        outcome.noted.push_back(report);
    }
    const std::string summary = saveSummary(outcome);
    // With p8 and p9 as the last named ones, five renamed and five failed files are named: 25 − 5
    // leaves 20 more and 15 − 5 leaves 10.
    EXPECT_NE(summary.find("p8.jpg as p8 (2).jpg\n  and 20 more\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("p9.jpg: disk full\n  and 10 more"), std::string::npos) << summary;

    // Counts equal to the named ones leave nothing more to mention.
    outcome.renamed = 5;
    outcome.failed = 5;
    EXPECT_EQ(saveSummary(outcome).find("more"), std::string::npos) << "all of them are named";
}

TEST(SaveFiles, EndsWhenTheDiskStopsAnswering) {
    test::TempDir dir;
    MemorySectorSource disk(countingDisk(64));
    test::FaultySource source(disk);
    // across.jpg covers sectors 16 to 23, which takes in sector 20.
    source.vanishAt(20);
    const SavePlan plan{dir / "out",
                        {{"before.jpg", SectorExtent{0, 10 * 512}, ""},
                         {"across.jpg", SectorExtent{16, 8 * 512}, ""},
                         {"after.jpg", SectorExtent{40, 512}, ""}}};

    const auto saving = save(source, plan);
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"before.jpg"});
    ASSERT_EQ(saving.reports.size(), 2u) << "the file after is not tried";
    ASSERT_TRUE(saving.reports[1].failure);
    EXPECT_EQ(saving.reports[1].failure->code, ErrorCode::ReadFailed);
    // A disk that stops answering is not a user stop, so stopped stays false.
    EXPECT_FALSE(saving.outcome->step.stopped);
    // The point is reported as 16, the first sector of across.jpg, not 20.
    EXPECT_EQ(saving.outcome->step.unreadable.stoppedAnsweringAt(), 16u);
    const std::string summary = saveSummary(*saving.outcome);
    // The one file not saved is after.jpg, which was never tried.
    EXPECT_NE(summary.find("the disk stopped answering at sector 16; 1 file was not saved."),
              std::string::npos)
        << summary;
}

// Stops the saving when a given sector is read, as the user's Cancel would mid-file.
class StoppingSource final : public SectorSource {
  public:
    StoppingSource(SectorSource& inner, std::uint64_t at, std::stop_source& stop)
        : inner_(inner), at_(at), stop_(stop) {}
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        // The stop is requested when this read covers sector at_, and the read still goes ahead
        // and returns its data.
        if (lba <= at_ && at_ < lba + count) {
            stop_.request_stop();
        }
        return inner_.readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return inner_.sectorCount(); }

  private:
    SectorSource& inner_;
    std::uint64_t at_;
    std::stop_source& stop_;
};

TEST(SaveFiles, AStopLeavesTheFilesDoneAndNothingOfTheOneInProgress) {
    test::TempDir dir;
    MemorySectorSource disk(countingDisk(4096));
    std::stop_source stop;
    // The second file is 3000 sectors long: the stop comes in its first read run.
    StoppingSource source(disk, 100, stop);
    const SavePlan plan{dir / "out",
                        {{"first.jpg", SectorExtent{0, 50 * 512}, ""},
                         {"second.jpg", SectorExtent{60, 3000 * 512}, ""},
                         {"third.jpg", SectorExtent{3500, 512}, ""}}};

    const auto saving = save(source, plan, stop.get_token());
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    EXPECT_TRUE(saving.outcome->step.stopped);
    // The partly written second.jpg is gone and third.jpg was never started.
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"first.jpg"});
    ASSERT_EQ(saving.reports.size(), 1u);
    EXPECT_EQ(saving.outcome->saved, 1u);
    // second.jpg and third.jpg make up the two not saved.
    EXPECT_NE(saveSummary(*saving.outcome).find("Stopped: 2 files were not saved."),
              std::string::npos);
}

// The answers of "Replace File Confirmation", one per taken name, as a user gives them.
struct ScriptedReplies {
    std::vector<ReplaceReply> replies;
    std::vector<ReplaceQuestion> asked;

    SaveQuestions questions() {
        return {[this](const ReplaceQuestion& question) {
                    asked.push_back(question);
                    // Replies go out in the order asked; past the script the answer is Cancel.
                    return asked.size() <= replies.size()
                               ? replies[asked.size() - 1]
                               : ReplaceReply{ReplaceChoice::Cancel, "", false};
                },
                {}};
    }
};

TEST(SaveFiles, ATakenNameIsAskedAboutAndEachAnswerIsDone) {
    test::TempDir dir;
    const auto disk = countingDisk(64);
    MemorySectorSource source(disk);
    const auto out = dir / "out";
    fs::create_directories(out / "sub");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "sub/d.jpg"}) {
        writeText(out / name, "kept");
    }
    const SectorExtent a{0, 700}, b{2, 600}, c{4, 500}, d{6, 400}, e{8, 300};
    const SavePlan plan{out,
                        {{"a.jpg", a, ""},
                         {"b.jpg", b, ""},
                         {"c.jpg", c, ""},
                         {"d.jpg", d, "sub"},
                         {"e.jpg", e, ""}}};
    ScriptedReplies script;
    script.replies = {{ReplaceChoice::Overwrite, "", false},
                      {ReplaceChoice::Rename, "typed.jpg", false},
                      {ReplaceChoice::Skip, "", false},
                      {ReplaceChoice::Rename, "", false}};  // the suggested name

    const auto saving = save(source, plan, {}, script.questions());
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    ASSERT_EQ(script.asked.size(), 4u) << "e.jpg was free";
    EXPECT_EQ(script.asked[0].existingName, "a.jpg");
    // The suggestion numbers the taken name.
    EXPECT_EQ(script.asked[0].suggestedName, "a (2).jpg");
    // The question's folder is the item's folder within the destination.
    EXPECT_EQ(script.asked[3].folder, "sub");
    EXPECT_EQ(test::readFile(out / "a.jpg"), diskBytes(disk, a));
    EXPECT_EQ(test::readFile(out / "b.jpg"), "kept");
    EXPECT_EQ(test::readFile(out / "typed.jpg"), diskBytes(disk, b));
    EXPECT_EQ(test::readFile(out / "c.jpg"), "kept");
    EXPECT_EQ(test::readFile(out / "sub" / "d.jpg"), "kept");
    // d.jpg takes the suggested name in its own folder.
    EXPECT_EQ(test::readFile(out / "sub" / "d (2).jpg"), diskBytes(disk, d));
    EXPECT_EQ(test::readFile(out / "e.jpg"), diskBytes(disk, e));
    // Skipped c.jpg adds no file, and Overwrite writes into a.jpg rather than adding one.
    EXPECT_EQ(entries(out),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "e.jpg", "sub", "typed.jpg"}));

    ASSERT_EQ(saving.reports.size(), 5u);
    EXPECT_TRUE(saving.reports[0].replaced);
    EXPECT_EQ(saving.reports[1].savedName, "typed.jpg");
    EXPECT_TRUE(saving.reports[2].skipped);
    EXPECT_EQ(saving.reports[3].savedName, "sub/d (2).jpg");
    const SaveOutcome& outcome = *saving.outcome;
    EXPECT_EQ(outcome.saved, 4u);
    EXPECT_EQ(outcome.replaced, 1u);
    // Both the typed and the suggested name count as renamed.
    EXPECT_EQ(outcome.renamed, 2u);
    EXPECT_EQ(outcome.skipped, 1u);
    const std::string summary = saveSummary(outcome);
    for (const char* expectedText :
         {"Saved 4 of 5 files", "2 files had a name that was taken and got another name:",
          "b.jpg as typed.jpg", "d.jpg as sub/d (2).jpg",
          "1 file replaced a file of the same name.", "1 file was skipped"}) {
        EXPECT_NE(summary.find(expectedText), std::string::npos) << expectedText << "\n" << summary;
    }
}

TEST(SaveFiles, AnAnswerForAllIsNotAskedAgainAndCancelEndsTheSaving) {
    const auto disk = countingDisk(16);
    MemorySectorSource source(disk);
    const SectorExtent bytes{1, 100};
    struct Case {
        const char* what;
        ReplaceReply reply;
        std::size_t saved;
        const char* firstFile;  // a.jpg afterwards
        std::size_t reports;
    };
    const Case cases[] = {
        {"Overwrite for all", {ReplaceChoice::Overwrite, "", true}, 3, "new", 3},
        {"Skip for all", {ReplaceChoice::Skip, "", true}, 1, "kept", 3},
        {"Rename for all", {ReplaceChoice::Rename, "", true}, 3, "kept", 3},
        {"Cancel", {ReplaceChoice::Cancel, "", false}, 0, "kept", 0},
    };
    // Only a.jpg and b.jpg are taken, so c.jpg is saved unless Cancel ends the save first; Skip
    // for all therefore saves just c.jpg, and Cancel ends before any report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto out = dir / "out";
        fs::create_directories(out);
        writeText(out / "a.jpg", "kept");
        writeText(out / "b.jpg", "kept");
        ScriptedReplies script;
        script.replies = {c.reply};
        const auto saving =
            save(source, {out, {{"a.jpg", bytes, ""}, {"b.jpg", bytes, ""}, {"c.jpg", bytes, ""}}},
                 {}, script.questions());
        ASSERT_TRUE(saving.outcome);
        // Each case is asked once; an answer for all covers b.jpg too.
        EXPECT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(saving.outcome->saved, c.saved);
        EXPECT_EQ(saving.reports.size(), c.reports);
        // Maps a.jpg's content to kept or new, since saved bytes are disk data, not the word new.
        EXPECT_EQ(test::readFile(out / "a.jpg") == "kept" ? "kept" : "new",
                  std::string(c.firstFile));
        EXPECT_EQ(saving.outcome->cancelled, c.reply.choice == ReplaceChoice::Cancel);
    }
}

// Files whose folder cannot be made in the destination (a file sits where it should be): each
// asks Abort, Skip or Skip All, unless Skip All was answered; a file the source cannot give
// is not the destination's fault and asks nothing.
TEST(SaveFiles, AWriteErrorAsksAbortSkipOrSkipAll) {
    const auto disk = countingDisk(16);
    MemorySectorSource source(disk);
    const SectorExtent bytes{1, 100};
    // blocked is made a file below, so the folder for 1.jpg, 2.jpg and 4.jpg cannot be created,
    // and past.jpg runs past the 16-sector disk.
    const std::vector<SaveItem> items = {{"1.jpg", bytes, "blocked"},
                                         {"past.jpg", SectorExtent{15, 1024}, ""},
                                         {"2.jpg", bytes, "blocked"},
                                         {"3.jpg", bytes, "fine"},
                                         {"4.jpg", bytes, "blocked"}};
    struct Case {
        const char* what;
        std::vector<WriteErrorChoice> answers;
        std::size_t asked;
        std::size_t reports;
        bool aborted;
    };
    // Abort ends at the first question with one report; Skip then SkipAll asks about 1.jpg and
    // 2.jpg only; skipping each asks about all three blocked files.
    const Case cases[] = {
        {"Abort", {WriteErrorChoice::Abort}, 1, 1, true},
        {"Skip, then Skip All", {WriteErrorChoice::Skip, WriteErrorChoice::SkipAll}, 2, 5, false},
        {"Skip each", {WriteErrorChoice::Skip}, 3, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        fs::create_directories(dir / "out");
        writeText(dir / "out" / "blocked", "a file where a folder should be");
        std::vector<std::string> asked;
        SaveQuestions questions;
        questions.writeError = [&](std::string_view file, const Error& error) {
            EXPECT_FALSE(error.message.empty());
            asked.emplace_back(file);
            // Picks the answer for this question, repeating the last one once the list runs out,
            // so Skip each answers Skip three times.
            return c.answers[std::min(asked.size(), c.answers.size()) - 1];
        };
        const auto saving = save(source, {dir / "out", items}, {}, questions);
        ASSERT_TRUE(saving.outcome);
        EXPECT_EQ(asked.size(), c.asked);
        // The question names the file by its folder and name within the destination.
        EXPECT_EQ(asked.front(), "blocked/1.jpg");
        EXPECT_EQ(saving.reports.size(), c.reports);
        EXPECT_EQ(saving.outcome->aborted, c.aborted);
        // 3.jpg is saved unless Abort came first.
        EXPECT_EQ(fs::exists(dir / "out" / "fine" / "3.jpg"), !c.aborted);
        if (c.aborted) {
            // Abort at the first file leaves 4 of 5 not saved.
            EXPECT_NE(saveSummary(*saving.outcome)
                          .find("Aborted after a write error: 4 files were not saved."),
                      std::string::npos)
                << saveSummary(*saving.outcome);
        }
    }
}

TEST(SaveFiles, ADestinationThatCannotBeAFolderFailsBeforeAnyFile) {
    test::TempDir dir;
    MemorySectorSource source(countingDisk(4));
    writeText(dir / "plain", "a file, not a folder");
    // The destination path is an existing plain file.
    const auto saving = save(source, SavePlan{dir / "plain", {{"a.jpg", SectorExtent{0, 10}, ""}}});
    EXPECT_FALSE(saving.outcome);
    // No file is reported, and the plain file is left as it was.
    EXPECT_TRUE(saving.reports.empty());
    EXPECT_EQ(test::readFile(dir / "plain"), "a file, not a folder");
}

}  // namespace
}  // namespace qvx
