/*
 * Tests FatTable::follow on hand-built tables. The builders encode each entry little-endian, four
 * bytes for FAT32 and two for FAT16, with the entries for clusters 0 and 1 included. Each case
 * checks both the clusters a chain visits and the ChainEnd reason: end marks, free entries, loops,
 * links out of the volume, a length limit and a missing table. A seeded random sweep checks that
 * no chain is longer than the cluster count or leaves the volume.
 */
#include "filesystems/fat/fat_table.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace qvx::fat {
namespace {

// A FAT32 table from its entries (cluster 0 and 1 included).
FatTable fat32(std::vector<std::uint32_t> entries, std::uint64_t clusterCount) {
    std::vector<std::byte> bytes;
    for (const std::uint32_t e : entries) {
        for (int i = 0; i < 4; ++i) {
            // Byte i is bits 8i to 8i+7, least significant first; for example 0x0FFFFFF8 becomes
            // F8 FF FF 0F.
            bytes.push_back(std::byte((e >> (8 * i)) & 0xFF));
        }
    }
    return FatTable(PartitionFileSystem::Fat32, std::move(bytes), clusterCount);
}

FatTable fat16(std::vector<std::uint16_t> entries, std::uint64_t clusterCount) {
    std::vector<std::byte> bytes;
    for (const std::uint16_t e : entries) {
        bytes.push_back(std::byte(e & 0xFF));
        bytes.push_back(std::byte(e >> 8));
    }
    return FatTable(PartitionFileSystem::Fat16, std::move(bytes), clusterCount);
}

using Clusters = std::vector<std::uint32_t>;

TEST(FatTable, ChainsEndCleanlyWhateverTheTableHolds) {
    const std::uint32_t eoc = 0x0FFFFFFF;
    struct Case {
        const char* name;
        std::vector<std::uint32_t> entries;
        std::uint32_t first;
        Clusters clusters;
        ChainEnd end;
    };
    // Every table below uses a cluster count of 4, so the valid clusters are 2 to 5. In "top bits
    // ignored", 0xF0000003 is followed as 3. In "table shorter than the volume", cluster 5 is
    // inside the volume but has no entry, which counts as free.
    const std::vector<Case> cases = {
        {"whole chain", {0x0FFFFFF8, eoc, 3, 5, 0, eoc}, 2, {2, 3, 5}, ChainEnd::EndMark},
        {"top bits ignored", {0, 0, 0xF0000003, 0xFFFFFFFF}, 2, {2, 3}, ChainEnd::EndMark},
        {"cut by a free entry", {0, 0, 3, 0}, 2, {2, 3}, ChainEnd::Free},
        {"loop back", {0, 0, 3, 4, 2}, 2, {2, 3, 4}, ChainEnd::Loop},
        {"self loop", {0, 0, 2}, 2, {2}, ChainEnd::Loop},
        {"outside the volume", {0, 0, 3, 99}, 2, {2, 3}, ChainEnd::OutOfVolume},
        {"points at cluster 1", {0, 0, 1}, 2, {2}, ChainEnd::OutOfVolume},
        {"bad-cluster mark", {0, 0, 0x0FFFFFF7}, 2, {2}, ChainEnd::OutOfVolume},
        {"first cluster 0", {0, 0, eoc}, 0, {}, ChainEnd::OutOfVolume},
        {"first beyond the volume", {0, 0, eoc}, 7, {}, ChainEnd::OutOfVolume},
        {"table shorter than the volume", {0, 0, 5}, 2, {2, 5}, ChainEnd::Free},
    };
    for (const Case& c : cases) {
        // UINT64_MAX sets no limit on chain length.
        const Chain chain = fat32(c.entries, 4).follow(c.first, UINT64_MAX);
        EXPECT_EQ(chain.clusters, c.clusters) << c.name;
        EXPECT_EQ(chain.end, c.end) << c.name;
    }
}

TEST(FatTable, Fat16EntriesAndLimits) {
    // 0xFFF7 marks a bad cluster: never a cluster to read.
    const FatTable table = fat16({0xFFF8, 0xFFFF, 3, 4, 0xFFF7, 0xFFFF, 0}, 5);
    EXPECT_EQ(table.follow(2, UINT64_MAX).clusters, (Clusters{2, 3, 4}));
    EXPECT_EQ(table.follow(2, UINT64_MAX).end, ChainEnd::OutOfVolume);
    EXPECT_EQ(table.follow(5, UINT64_MAX).end, ChainEnd::EndMark);
    // A limit of 2 stops after two clusters, even though the chain continues.
    const Chain limited = table.follow(2, 2);
    EXPECT_EQ(limited.clusters, (Clusters{2, 3}));
    EXPECT_EQ(limited.end, ChainEnd::LimitReached);
    EXPECT_TRUE(table.isFree(6));
    EXPECT_FALSE(table.isFree(5));
    EXPECT_FALSE(table.isFree(7));  // outside the volume
    // Without a table the chain is its first cluster.
    const Chain none = FatTable(PartitionFileSystem::Fat16, {}, 5).follow(3, UINT64_MAX);
    EXPECT_EQ(none.clusters, (Clusters{3}));
    EXPECT_EQ(none.end, ChainEnd::NoTable);
}

TEST(FatTable, RandomTablesNeverRunPastTheClusterCount) {
    // The fixed seed makes all 300 rounds repeat identically from run to run.
    std::minstd_rand random(4);
    for (int round = 0; round < 300; ++round) {
        const auto clusters = static_cast<std::uint32_t>(1 + random() % 200);
        std::vector<std::uint32_t> entries(clusters + 2);
        for (auto& e : entries) {
            // One value in three is a raw generator output, usually far outside the volume. The
            // others fall below clusters + 4, which yields real links, loops and values just past
            // the end.
            const auto value = random() % 3 == 0 ? random() : random() % (clusters + 4);
            e = static_cast<std::uint32_t>(value);
        }
        const FatTable table = fat32(entries, clusters);
        // Starting clusters run up to three past the last valid one, so invalid starts are covered
        // too.
        for (std::uint32_t first = 0; first < clusters + 4u; ++first) {
            const Chain chain = table.follow(first, UINT64_MAX);
            ASSERT_LE(chain.clusters.size(), clusters);
            for (const std::uint32_t c : chain.clusters) {
                ASSERT_TRUE(table.inVolume(c));
            }
        }
    }
}

}  // namespace
}  // namespace qvx::fat
