#include "results/save_step.h"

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
        disk[i] = static_cast<std::byte>(i % 251);
    }
    return disk;
}

// The bytes of the disk that a saved file must hold, as text to compare with the file.
std::string diskBytes(const std::vector<std::byte>& disk, const SectorExtent& extent) {
    const auto* from =
        reinterpret_cast<const char*>(disk.data()) + extent.firstSector * kSectorSize;
    return {from, static_cast<std::size_t>(extent.byteLength)};
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class Observed final : public EngineObserver {
  public:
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

Saving save(SectorSource& source, const SavePlan& plan, std::stop_token stop = {}) {
    FoundList<SaveReport> sink;
    Observed observed;
    auto outcome = saveFiles(source, plan, sink, observed, stop);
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

    const auto saving = save(source, plan);
    ASSERT_TRUE(saving.outcome) << saving.outcome.error().message;
    EXPECT_EQ(test::readFile(out / "old.jpg"), "the first run's picture");
    EXPECT_EQ(test::readFile(dir / "precious"), "not to be written");
    EXPECT_TRUE(fs::is_symlink(out / "link.jpg"));
    EXPECT_TRUE(fs::is_symlink(out / "dangling.jpg"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    ASSERT_EQ(saving.reports.size(), 3u);
    for (const SaveReport& report : saving.reports) {
        SCOPED_TRACE(report.requestedName);
        EXPECT_FALSE(report.failure);
        EXPECT_TRUE(report.renamed);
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
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"holed.jpg"});

    // The unreadable sector is saved as zeros and counted.
    auto expected = diskBytes(disk, {2, 3 * 512});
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

TEST(SaveFiles, EndsWhenTheDiskStopsAnswering) {
    test::TempDir dir;
    MemorySectorSource disk(countingDisk(64));
    test::FaultySource source(disk);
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
    EXPECT_FALSE(saving.outcome->step.stopped);
    EXPECT_EQ(saving.outcome->step.unreadable.stoppedAnsweringAt(), 16u);
    const std::string summary = saveSummary(*saving.outcome);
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
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"first.jpg"});
    ASSERT_EQ(saving.reports.size(), 1u);
    EXPECT_EQ(saving.outcome->saved, 1u);
    EXPECT_NE(saveSummary(*saving.outcome).find("Stopped: 2 files were not saved."),
              std::string::npos);
}

TEST(SaveFiles, ADestinationThatCannotBeAFolderFailsBeforeAnyFile) {
    test::TempDir dir;
    MemorySectorSource source(countingDisk(4));
    writeText(dir / "plain", "a file, not a folder");
    const auto saving = save(source, SavePlan{dir / "plain", {{"a.jpg", SectorExtent{0, 10}, ""}}});
    EXPECT_FALSE(saving.outcome);
    EXPECT_TRUE(saving.reports.empty());
    EXPECT_EQ(test::readFile(dir / "plain"), "a file, not a folder");
}

}  // namespace
}  // namespace qvx
