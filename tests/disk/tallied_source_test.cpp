// The tally the CLI keeps of a search's reads: whether any sector came back at all, and how
// far the reads reached.
#include "disk/tallied_source.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/engine_step.h"
#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"

namespace qvx {
namespace {

// Sixty-four zeroed sectors: the {60, 8} run reads sectors 60 to 63, finds four, and still counts
// as reaching sector 68.
constexpr std::uint64_t kSectors = 64;

struct Read {
    std::uint64_t lba;
    std::uint32_t count;
};

TEST(TalliedSource, CountsTheSectorsThatCameBackAndHowFarTheReadsReached) {
    // `read` is the expected sectorsRead(), `nothingRead` the expected flag, and `reached` the
    // highest lba + count over all reads, whether or not the reads succeeded.
    struct Case {
        const char* name;
        std::vector<std::uint64_t> bad;
        std::optional<std::uint64_t> vanishAt;
        std::vector<Read> reads;
        std::uint64_t read;
        bool nothingRead;
        std::uint64_t reached;
    };
    const Case cases[] = {
        {"all read", {}, {}, {{0, 8}, {8, 8}}, 16, false, 16},
        {"bad sectors in a run", {3, 4}, {}, {{0, 8}}, 6, false, 8},
        {"every sector asked for bad", {0, 1, 2, 3}, {}, {{0, 4}, {2, 1}}, 0, true, 4},
        {"a run past the end", {}, {}, {{60, 8}}, 4, false, 68},
        {"gone before the first read", {}, 0, {{0, 8}, {8, 8}}, 0, true, 16},
        {"gone after a read", {}, 20, {{0, 16}, {16, 16}}, 16, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySectorSource memory(std::vector<std::byte>(kSectors * kSectorSize));
        test::FaultySource faulty(memory);
        for (const std::uint64_t sector : c.bad) {
            faulty.unreadable(sector);
        }
        if (c.vanishAt) {
            faulty.vanishAt(*c.vanishAt);
        }
        TalliedSource tallied(faulty);
        // A fresh tally reports neither "nothing read" nor any reach, so nothingRead() only turns
        // true after reads that all came back empty.
        EXPECT_TRUE(tallied.nothingRead() == false && tallied.reachedSector() == 0);
        UnreadableSectors unreadable;
        // Sixteen sectors, the largest count any case asks for in one run.
        std::vector<std::byte> buffer(16 * kSectorSize);
        for (const Read& read : c.reads) {
            readRun(tallied, read.lba, read.count, buffer, unreadable);
        }
        EXPECT_EQ(tallied.sectorsRead(), c.read);
        EXPECT_EQ(tallied.nothingRead(), c.nothingRead);
        EXPECT_EQ(tallied.reachedSector(), c.reached);
    }
}

}  // namespace
}  // namespace qvx
