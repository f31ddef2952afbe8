/*
 * Tests decodeDataRuns on mapping pairs built with encodeRuns. Intact lists must decode to
 * absolute clusters, and truncated lists must keep a prefix of whole runs and report damage. Known
 * malformed pairs must end the walk at a known run, and randomly damaged lists must stay
 * contiguous and inside the volume. The second argument is the list's first VCN and the third the
 * volume's cluster count; the tests pass 0 wherever clusters as large as 5,000,000,000 must pass.
 */
#include "filesystems/ntfs/data_runs.h"

#include <random>

#include <gtest/gtest.h>

#include "ntfs_bytes.h"

namespace qvx::ntfs {
namespace {

using namespace qvx::test::ntfs;

// One decoded run: starting VCN, length, and absolute LCN, or nullopt when the run is sparse.
struct Expected {
    std::uint64_t vcn;
    std::uint64_t clusters;
    std::optional<std::uint64_t> lcn;
};

struct Case {
    std::string name;
    std::vector<Run> runs;
    std::vector<Expected> expected;
};

// Deltas accumulate: 5000 - 4000 = 1000, then 1000 + 70000 = 71000. A sparse run leaves the base
// unchanged, so 200 + 50 = 250, while VCNs still advance 0, 4, 20, 24. 5,000,000,000 exceeds 2^32
// and needs 5 signed bytes; 2^40 clusters need 6.
std::vector<Case> intactCases() {
    return {
        {"one run", {{16, 100}}, {{0, 16, 100}}},
        {"fragments backwards and forwards",
         {{8, 5000}, {3, -4000}, {300, 70000}},
         {{0, 8, 5000}, {8, 3, 1000}, {11, 300, 71000}}},
        {"sparse runs between data",
         {{4, 200}, {16, std::nullopt}, {4, 50}, {1000, std::nullopt}},
         {{0, 4, 200}, {4, 16, std::nullopt}, {20, 4, 250}, {24, 1000, std::nullopt}}},
        {"clusters past 2^32 in a five-byte field",
         {{2, 5'000'000'000ll}, {1, 1}},
         {{0, 2, 5'000'000'000ull}, {2, 1, 5'000'000'001ull}}},
        {"a run of 2^40 clusters", {{1ull << 40, 7}}, {{0, 1ull << 40, 7}}},
    };
}

// Compares field by field, labelling failures with the case name and run index.
void expectRuns(const DataRunList& list, const std::vector<Expected>& expected,
                const std::string& name) {
    ASSERT_EQ(list.runs.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.runs[i].vcn, expected[i].vcn) << name << " run " << i;
        EXPECT_EQ(list.runs[i].clusters, expected[i].clusters) << name << " run " << i;
        EXPECT_EQ(list.runs[i].lcn, expected[i].lcn) << name << " run " << i;
    }
}

TEST(NtfsDataRuns, RunsAreDecoded) {
    for (const auto& c : intactCases()) {
        const Bytes pairs = encodeRuns(c.runs);
        const auto list = decodeDataRuns(spanOf(pairs), 0, 0);
        EXPECT_FALSE(list.damaged) << c.name;
        expectRuns(list, c.expected, c.name);
    }
    // A later extent of the same attribute starts at its own first cluster of the stream.
    const Bytes pairs = encodeRuns({{4, 10}});
    EXPECT_EQ(decodeDataRuns(spanOf(pairs), 300, 0).runs.front().vcn, 300u);
}

// Every prefix that lacks at least the end byte must be damaged. The runs kept must be the first
// expected ones, so a run whose bytes are cut is dropped, not half-read.
TEST(NtfsDataRuns, ACutListKeepsItsWholeRuns) {
    for (const auto& c : intactCases()) {
        const Bytes pairs = encodeRuns(c.runs);
        for (std::size_t length = 0; length + 1 < pairs.size(); ++length) {
            const auto list = decodeDataRuns(spanOf(pairs).first(length), 0, 0);
            EXPECT_TRUE(list.damaged) << c.name << ", " << length;
            ASSERT_LE(list.runs.size(), c.expected.size());
            expectRuns(
                list,
                std::vector<Expected>(c.expected.begin(), c.expected.begin() + list.runs.size()),
                c.name);
        }
    }
}

TEST(NtfsDataRuns, DamagedRunsEndTheList) {
    struct Damage {
        std::string what;
        Bytes pairs;
        std::uint64_t volumeClusters;
        std::size_t runsKept;
    };
    // Traced: header 0x30 has a zero-width length; 0xFC is -4; 10 + 0xF0 (-16) is -6; delta 0x1000
    // = 4096 lies past 1000 clusters; 0x3E0 = 992 plus 16 clusters ends at 1008. Two 8-byte deltas
    // of 0x7F00000000000000 overflow a signed 64-bit sum, so only the first run survives.
    const Damage cases[] = {
        {"length field of 0 bytes", {0x11, 4, 10, 0x30, 1, 2, 3, 0}, 0, 1},
        {"length field of 9 bytes", {0x11, 4, 10, 0x19, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 0}, 0, 1},
        {"offset field of 9 bytes", {0x91, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 0, 0},
        {"length 0", {0x11, 4, 10, 0x11, 0, 10, 0}, 0, 1},
        {"negative length", {0x11, 0xFC, 10, 0}, 0, 0},
        {"a run before the volume's start", {0x11, 4, 10, 0x11, 4, 0xF0, 0}, 0, 1},
        {"a run past the volume's end", {0x11, 4, 10, 0x21, 4, 0x00, 0x10, 0}, 1000, 1},
        {"a run across the volume's end", {0x21, 0x10, 0xE0, 0x03, 0}, 1000, 0},
        {"no end byte", {0x11, 4, 10}, 0, 1},
        {"offset overflow",
         {0x81, 1, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0x81, 1, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0},
         0,
         1},
    };
    for (const auto& c : cases) {
        const auto list = decodeDataRuns(spanOf(c.pairs), 0, c.volumeClusters);
        EXPECT_TRUE(list.damaged) << c.what;
        EXPECT_EQ(list.runs.size(), c.runsKept) << c.what;
    }
}

// The seed is fixed at 5, and one byte per round may hit a header, a length or a delta. Whatever
// runs survive must be contiguous in VCN from 0, non-empty and end within 1,000,000 clusters.
TEST(NtfsDataRuns, RandomDamageStaysInsideTheVolume) {
    std::mt19937 random(5);
    constexpr std::uint64_t kClusters = 1'000'000;
    for (const auto& c : intactCases()) {
        for (int round = 0; round < 3000; ++round) {
            Bytes pairs = encodeRuns(c.runs);
            pairs[random() % pairs.size()] = static_cast<std::uint8_t>(random());
            const auto list = decodeDataRuns(spanOf(pairs), 0, kClusters);
            std::uint64_t vcn = 0;
            for (const auto& run : list.runs) {
                ASSERT_EQ(run.vcn, vcn);
                ASSERT_GT(run.clusters, 0u);
                if (run.lcn) {
                    ASSERT_LE(*run.lcn + run.clusters, kClusters);
                }
                vcn += run.clusters;
            }
        }
    }
}

}  // namespace
}  // namespace qvx::ntfs
