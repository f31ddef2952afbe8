// The built `qvx` program, run as a user runs it.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sector_source.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

// The same binary runQvx starts, named here so it can be run through env with extra variables.
const std::string kQvx = QVX_RUNTIME_DIR "/qvx";

// Counts newline characters, so a last line without one is not counted.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A zero-filled sector with the text at its start; this is what a one-sector read returns when the
// marker is written into zeroed space.
std::string markerSector(const std::string& text) {
    std::string sector(kSectorSize, '\0');
    sector.replace(0, text.size(), text);
    return sector;
}

TEST(QvxRead, ReadsTheSectorAtFourGibibytesOfAFiveGibibyteImage) {
    test::TempDir dir;
    const auto image = test::makeImage(dir / "five.img", std::uint64_t{5} << 30);
    // Sector 8388608 starts at 8388608 × 512 = 4294967296 bytes, which is 4 GiB and the first
    // offset beyond 32 bits.
    test::writeText(image, std::uint64_t{8'388'608} * kSectorSize, "QVX marker at 4 GiB");

    const auto run = test::runQvx({"read", image.string(), "--lba", "8388608", "--count", "1"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, markerSector("QVX marker at 4 GiB"));
    EXPECT_EQ(run.err, "");
}

TEST(QvxRead, FailsWithAOneLineReason) {
    test::TempDir dir;
    const auto image = test::makeImage(dir / "small.img", 8 * kSectorSize);
    // The image has sectors 0 to 7, so reading 4 sectors from sector 6 runs past its end; a folder
    // is refused as a source.
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"read", (dir / "missing.img").string()}, "missing.img: no such disk or image"},
        {{"read", dir.path().string()}, "not a disk or a disk image file"},
        {{"read", image.string(), "--lba", "6", "--count", "4"}, "some sectors could not be read"},
    };
    for (const auto& c : cases) {
        const auto run = test::runQvx(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.reason;
        // Each failure must be reported as exactly one line on standard error.
        EXPECT_EQ(lineCount(run.err), 1U) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

TEST(QvxRead, TheLegacyRoadReadsThroughTheLibraryOrSaysItIsMissing) {
    test::TempDir dir;
    const auto image = test::makeImage(dir / "card.img", 64 * kSectorSize);
    const std::vector<std::string> read{"read", image.string(), "--lba", "9", "--count", "2"};

    auto arguments = read;
    // env runs qvx with QVX_PLATFORM=F; without the library on the path, the error has two lines,
    // one of which names libdisk32.so.
    arguments.insert(arguments.begin(), {"env", "QVX_PLATFORM=F", kQvx});
    const auto missing = test::runProgram(arguments);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(lineCount(missing.err), 2U) << missing.err;
    EXPECT_NE(missing.err.find("qvx: libdisk32.so not found\n"), std::string::npos) << missing.err;

    // Inserted right after "env", so env also sets LD_LIBRARY_PATH to the recording library
    // folder.
    arguments.insert(arguments.begin() + 1, "LD_LIBRARY_PATH=" QVX_FAKE_DISK32_DIR "/recording");
    const auto loaded = test::runProgram(arguments);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    ASSERT_EQ(loaded.out.size(), 2 * kSectorSize);
    // The stand-in writes each sector's LBA, then the BIOS drive number (0x80 + disk number).
    EXPECT_EQ(static_cast<unsigned char>(loaded.out[kSectorSize]), 10);
    EXPECT_GE(static_cast<unsigned char>(loaded.out[4]), 0x80);
}

TEST(QvxDisks, ListsAnImageAsADiskAndShowsItsDetails) {
    test::TempDir dir;
    const auto image = test::makeImage(dir / "card.img", std::uint64_t{64} << 20);

    const auto list = test::runQvx({"disks", "--image", image.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    std::smatch found;
    // The captures are the list number, the number inside "(DiskN)" and the size in MB; the first
    // two must agree.
    const std::regex row("(\\d) +Disk Image \\(Disk(\\d)\\) +" + image.string() + " +(\\d+) MB");
    ASSERT_TRUE(std::regex_search(list.out, found, row)) << list.out;
    EXPECT_EQ(found[1], found[2]);
    EXPECT_EQ(found[3], "62");  // 8 whole cylinders of 255 x 63 sectors: 62.7 MiB

    // found[1] is the list number from the row above, passed back to --details.
    const auto details = test::runQvx({"disks", "--image", image.string(), "--details", found[1]});
    ASSERT_EQ(details.exitCode, 0) << details.err;
    // One line more than the fourteen numbered fields; 64 MiB is 131072 sectors, which field 7
    // must show.
    EXPECT_EQ(lineCount(details.out), 1U + 14U) << details.out;
    for (const char* expected :
         {"1. Model :", "card.img", "7. Sectors :", "131072", "14. Physical Device ID :"}) {
        EXPECT_NE(details.out.find(expected), std::string::npos) << expected;
    }
}

TEST(QvxDisks, FailsWithAOneLineReason) {
    test::TempDir dir;
    // No --image is given for disk 42, and a missing image must fail in the same one-line way as
    // read does.
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"disks", "--details", "42"}, "there is no disk number 42"},
        {{"disks", "--image", (dir / "missing.img").string()}, "no such disk or image"},
    };
    for (const auto& c : cases) {
        const auto run = test::runQvx(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.reason;
        EXPECT_EQ(lineCount(run.err), 1U) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

TEST(QvxHelp, EveryCommandExplainsItself) {
    // The top-level help and each command's help must exit 0 and print a usage line.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"disks", "--help"}, {"read", "--help"}}) {
        const auto run = test::runQvx(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.front();
        EXPECT_NE(run.out.find("Usage:"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace qvx
