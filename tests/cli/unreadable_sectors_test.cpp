// Sectors that cannot be read are searched as zeros and told in the summary of every command
// that searches: how many, and where.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_reads_env.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "sample_card.h"

namespace qvx::test {
namespace {

// The work is done, so the command succeeds, with the status that says some sectors were not
// seen (3); a command that could read nothing at all has nothing to tell and fails (1).
TEST(UnreadableSectors, EverySearchingCommandSaysHowManySectorsItCouldNotRead) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const std::string image = card.image.string();
    const struct {
        std::vector<std::string> arguments;
        std::uint64_t first;
        std::uint64_t count;
        std::string told;
        int exitCode;
    } cases[] = {
        {{"carve", image, "--no-thumbnails"},
         10,
         3,
         "3 sectors could not be read (sectors 10 to 12); they were searched as zeros.",
         3},
        {{"carve", image, "--no-thumbnails", "--thorough"},
         7,
         1,
         "1 sector could not be read (sector 7); it was searched as zeros.",
         3},
        {{"partitions", image},
         0,
         1,
         "1 sector could not be read (sector 0); it was searched as zeros.",
         1},
        {{"find-partitions", image},
         0,
         1,
         "1 sector could not be read (sector 0); it was searched as zeros.",
         3},
    };
    for (const auto& c : cases) {
        const auto run = runQvx(c.arguments, failingReads(card.image, c.first, c.count));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0] << "\n" << run.err;
        EXPECT_NE(run.out.find(c.told), std::string::npos) << c.arguments[0] << "\n" << run.out;
    }

    // Without failing sectors nothing is said.
    const auto sound = runQvx({"carve", image, "--no-thumbnails"});
    EXPECT_EQ(sound.out.find("could not be read"), std::string::npos) << sound.out;
}

}  // namespace
}  // namespace qvx::test
