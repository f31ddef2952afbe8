// A FAT file's bytes: the chain of a live file, and the free clusters that continue a deleted
// file or a chain that ends too early.
#include "filesystems/fat/fat_file_data.h"

#include <vector>

#include <gtest/gtest.h>

namespace qvx::fat {
namespace {

// Ten 1-sector clusters (2..11), cluster 2 at sector 100; the FAT holds `entries` from cluster 0.
struct Volume {
    VolumeParameters volume;
    FatTable fat;
};

Volume volumeWith(std::vector<std::uint16_t> entries, bool withTable = true) {
    Volume v;
    v.volume.fileSystem = PartitionFileSystem::Fat16;
    v.volume.sectorsPerCluster = 1;
    v.volume.dataStart = 100;
    v.volume.clusterCount = 10;
    entries.resize(12, 0);
    std::vector<std::byte> bytes;
    for (const std::uint16_t e : entries) {
        bytes.push_back(std::byte(e & 0xFF));
        bytes.push_back(std::byte(e >> 8));
    }
    v.fat = FatTable(PartitionFileSystem::Fat16, withTable ? bytes : std::vector<std::byte>{}, 10);
    return v;
}

std::vector<std::uint64_t> sectorsOf(const FileDataPlan& plan) {
    std::vector<std::uint64_t> sectors;
    for (const DataExtent& extent : plan.extents) {
        for (std::uint64_t i = 0; i < extent.sectorCount; ++i) {
            sectors.push_back(extent.sector + i);
        }
    }
    return sectors;
}

using Sectors = std::vector<std::uint64_t>;
constexpr std::uint16_t kEnd = 0xFFFF;

TEST(FatFileData, PlansFollowChainsAndGatherWhereTheyEnd) {
    // Live file A: 2 -> 5 -> end. Live file B: 3 -> end. Cluster 4, 6.. free. 9 in use.
    const std::vector<std::uint16_t> fat = {0xFFF8, kEnd, 5, kEnd, 0, kEnd, 0, 0, 0, kEnd};
    struct Case {
        const char* name;
        FileDataLocator locator;
        Sectors sectors;
        bool gathered;
    };
    const std::vector<Case> cases = {
        {"live chain", FatChainData{2, 1024}, {100, 103}, false},
        {"live, last cluster partly used", FatChainData{2, 600}, {100, 103}, false},
        {"chain shorter than the size", FatChainData{3, 2048}, {101, 102, 104, 105}, true},
        {"deleted: the free clusters after the first",
         FatFreeClusterData{4, 1500},
         {102, 104, 105},
         true},
        {"deleted, one cluster", FatFreeClusterData{8, 10}, {106}, false},
        {"deleted over a live file's cluster", FatFreeClusterData{8, 1024}, {106, 108}, true},
    };
    const Volume v = volumeWith(fat);
    for (const Case& c : cases) {
        const auto plan = planFatFile(v.volume, v.fat, c.locator);
        ASSERT_TRUE(plan.ok()) << c.name << ": " << plan.error().message;
        EXPECT_EQ(sectorsOf(*plan), c.sectors) << c.name;
        EXPECT_EQ(plan->gathered, c.gathered) << c.name;
    }
}

TEST(FatFileData, EmptyFilesAndFilesOutsideTheVolume) {
    const Volume v = volumeWith({0xFFF8, kEnd, kEnd});
    const auto empty = planFatFile(v.volume, v.fat, FatChainData{0, 0});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->extents.empty());
    EXPECT_EQ(empty->size, 0u);
    // An error for that file only, never a crash: cluster 0, 1, beyond the volume.
    for (const std::uint32_t first : {0u, 1u, 12u, 0xFFFFu}) {
        EXPECT_FALSE(planFatFile(v.volume, v.fat, FatChainData{first, 10}).ok()) << first;
        EXPECT_FALSE(planFatFile(v.volume, v.fat, FatFreeClusterData{first, 10}).ok()) << first;
    }
    // Too large for what is left of the volume.
    EXPECT_FALSE(planFatFile(v.volume, v.fat, FatFreeClusterData{10, 5000}).ok());
    EXPECT_FALSE(planFatFile(v.volume, v.fat, NoFileData{}).ok());
}

TEST(FatFileData, LoopsAndSharedClustersEndCleanly) {
    // File A: 2 -> 3 -> 2 (a loop). File B starts inside A's chain at 3.
    const Volume v = volumeWith({0xFFF8, kEnd, 3, 2});
    const auto looped = planFatFile(v.volume, v.fat, FatChainData{2, 4096});
    ASSERT_TRUE(looped.ok());
    EXPECT_EQ(sectorsOf(*looped), (Sectors{100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_TRUE(looped->gathered);
    const auto shared = planFatFile(v.volume, v.fat, FatChainData{3, 1024});
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(sectorsOf(*shared), (Sectors{101, 100}));
}

TEST(FatFileData, WithoutAKnownFatTheFollowingClustersAreTaken) {
    const Volume v = volumeWith({}, false);
    const auto plan = planFatFile(v.volume, v.fat, FatChainData{4, 1536});
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(sectorsOf(*plan), (Sectors{102, 103, 104}));
    EXPECT_TRUE(plan->gathered);
}

}  // namespace
}  // namespace qvx::fat
