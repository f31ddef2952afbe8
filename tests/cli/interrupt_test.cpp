// Ctrl-C and SIGTERM on the long commands: each stops its search, still prints what it found
// and says it was stopped, instead of dying with nothing.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sector_source.h"
#include "failing_reads_env.h"
#include "fixtures/disk_image.h"
#include "fixtures/read_file.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "sample_card.h"

namespace qvx::test {
namespace {

// Far more sectors than any of these searches gets through before the signal.
constexpr std::uint64_t kHugeImageBytes = std::uint64_t{4} << 40;

struct Interrupted {
    const char* command;
    int signal;
    std::vector<std::string> arguments;
    const char* readyText;                 // printed once the search is under way
    std::vector<const char*> expectedOut;  // what must still be printed after the signal
};

void expectStoppedButKept(const Interrupted& c) {
    const auto run = runQvxAndSignal(c.arguments, c.readyText, c.signal);
    ASSERT_TRUE(run.signalled) << c.command << " ended before it was signalled:\n"
                               << run.out << run.err;
    EXPECT_EQ(run.exitCode, 130) << c.command << "\n" << run.err;
    EXPECT_NE(run.err.find("was stopped before the end"), std::string::npos) << c.command << "\n"
                                                                             << run.err;
    for (const char* text : c.expectedOut) {
        EXPECT_NE(run.out.find(text), std::string::npos) << c.command << ": " << text << "\n"
                                                         << run.out;
    }
}

TEST(Interrupt, FindPartitionsKeepsItsListOnCtrlCAndSigterm) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    TempDir dir;
    const auto image = makeImage(dir / "huge.img", kHugeImageBytes);
    ASSERT_TRUE(formatFat(image, 2048, 204'800, 32));  // lost: sector 0 lists nothing
    for (int signal : {SIGINT, SIGTERM}) {
        expectStoppedButKept(
            {"find-partitions",
             signal,
             {"find-partitions", "--deep", image.string()},
             "Partition - 1 ( FAT32 )",
             {"Partition - 1 ( FAT32 )", "0 partition(s) listed by the partition table; 1 added"}});
    }
}

TEST(Interrupt, CarveKeepsWhatItSavedOnCtrlC) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    std::filesystem::resize_file(card.image, kHugeImageBytes);
    const auto saved = dir / "saved";
    expectStoppedButKept(
        {"carve",
         SIGINT,
         {"carve", card.image.string(), "--no-thumbnails", "--save", saved.string()},
         "Sectors",
         {"Stopped before the end of the range", "Saved "}});
    EXPECT_TRUE(std::filesystem::exists(saved / "VOKA00001.jpg"));
}

// The summary of a stopped search tells how far it read, not the whole range at an absurd
// speed.
TEST(Interrupt, CarveSaysHowFarTheSearchGot) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    std::filesystem::resize_file(card.image, kHugeImageBytes);
    const auto run = runQvxAndSignal({"carve", card.image.string(), "--no-thumbnails"},
                                     "pictures found", SIGINT);
    ASSERT_TRUE(run.signalled) << run.out << run.err;
    std::smatch searched;
    ASSERT_TRUE(std::regex_search(run.out, searched, std::regex("Searched sectors 0 to (\\d+) ")))
        << run.out;
    const std::uint64_t reached = std::stoull(searched[1]);
    EXPECT_GE(reached, card.sectors) << "the pictures found lie below it";
    EXPECT_LT(reached, kHugeImageBytes / kSectorSize / 2) << run.out;
}

// Ctrl-C at many points of a carve that saves pictures and writes thumbnails: the command
// stops, every file it leaves is whole (the same bytes a full run saves under that name), the
// pictures kept are the first ones in order, and the contact sheet shows exactly the
// thumbnails written.
TEST(Interrupt, CarveStoppedAtAnyReadLeavesOnlyWholeFiles) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const std::string cardBytes = readFile(card.image);
    // The card again at the start of each of 24 windows of 1024 sectors.
    const auto image = dir / "cards.img";
    {
        std::ofstream out(image, std::ios::binary);
        for (int window = 0; window < 24; ++window) {
            out << cardBytes << std::string(1024 * kSectorSize - cardBytes.size(), '\0');
        }
    }
    auto carve = [&](const std::string& name, const std::vector<std::string>& environment) {
        const auto run = runQvx({"carve", image.string(), "--save", (dir / name).string(),
                                 "--thumbnails", (dir / (name + "-thumbnails")).string()},
                                environment);
        return run;
    };
    const auto whole = carve("whole", {});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const auto wholeNames = namesIn(dir / "whole");
    ASSERT_GE(wholeNames.size(), 48U);

    for (const int read : {1, 2, 3, 5, 8, 13, 21}) {
        SCOPED_TRACE(read);
        auto environment = failingReads(image, 0, 0);
        environment.push_back("QVX_INTERRUPT_AT_READ=" + std::to_string(read));
        const std::string name = "stopped" + std::to_string(read);
        const auto run = carve(name, environment);
        EXPECT_EQ(run.exitCode, 130) << run.err;
        EXPECT_NE(run.out.find("Stopped before the end of the range"), std::string::npos)
            << run.out;

        // The first pictures in order, each saved whole.
        const auto saved = namesIn(dir / name);
        EXPECT_LT(saved.size(), wholeNames.size());
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), wholeNames.begin())) << read;
        for (const std::string& file : saved) {
            EXPECT_EQ(readFile(dir / name / file), readFile(dir / "whole" / file)) << file;
        }
        // A thumbnail for each, and the sheet shows exactly those.
        const auto thumbnails = namesIn(dir / (name + "-thumbnails"));
        const std::string sheet = readFile(dir / (name + "-thumbnails") / "index.html");
        for (const std::string& file : thumbnails) {
            if (file != "index.html") {
                EXPECT_TRUE(saved.contains(file.substr(0, file.size() - 4))) << file;
                EXPECT_NE(sheet.find("src=\"" + file + "\""), std::string::npos) << file;
            }
        }
        EXPECT_EQ(thumbnails.size(), saved.size() + 1);
    }
}

}  // namespace
}  // namespace qvx::test
