// Values the command line refuses before anything is read: negative numbers and numbers beyond
// 64 bits (which would wrap or be clamped into a sector far away), words where numbers belong,
// and empty folder names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sector_source.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

TEST(QvxOptionChecks, RefusesValuesThatAreNotWhatTheOptionTakes) {
    test::TempDir dir;
    const std::string image = test::makeImage(dir / "small.img", 64 * kSectorSize).string();
    // 18446744073709551615 is 2^64 − 1, the largest value an unsigned 64-bit number holds.
    const std::string notANumber = "must be a whole number from 0 to 18446744073709551615";
    const std::string noFolder = "needs a folder name";
    // Each case pairs a command line with text its error must contain. "18446744073709551616" is
    // one past the 64-bit limit, and " 7" shows that a leading space is refused too. An empty
    // --save or --thumbnails value counts as a missing folder name.
    const struct {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{"carve", image, "--start", "-1"}, "--start: " + notANumber + ", not '-1'"},
        {{"carve", image, "--end", "-5"}, "--end: " + notANumber},
        {{"read", image, "--lba", "-1"}, "--lba: " + notANumber},
        {{"disks", "--details", "-1"}, "--details: " + notANumber},
        {{"carve", image, "--start", "18446744073709551616"}, "--start: " + notANumber},
        {{"read", image, "--lba", "99999999999999999999999"}, "--lba: " + notANumber},
        {{"read", image, "--count", "abc"}, "--count: " + notANumber + ", not 'abc'"},
        {{"read", image, "--lba", " 7"}, "--lba: " + notANumber},
        {{"carve", image, "--save", ""}, "--save: " + noFolder},
        {{"carve", image, "--thumbnails", ""}, "--thumbnails: " + noFolder},
    };
    for (const auto& c : cases) {
        const auto run = test::runQvx(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // Nothing may reach standard output, which shows that the refusal comes before anything is
        // read.
        EXPECT_EQ(run.out, "") << c.reason;
    }
}

TEST(QvxOptionChecks, TheLargestSectorNumberIsANumber) {
    test::TempDir dir;
    const std::string image = test::makeImage(dir / "small.img", 64 * kSectorSize).string();
    // The limit itself parses as a number; the command still fails, but only because --start must
    // be below --end.
    const auto run =
        test::runQvx({"carve", image, "--start", "18446744073709551615", "--no-thumbnails"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.err.find("whole number"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--start 18446744073709551615 must be below --end"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace qvx
