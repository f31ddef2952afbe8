// NTFS file data as saving reads it: runs, sparse runs, the initialized size, runs that end
// early, compression units, encryption; on a small disk in memory.
#include "filesystems/ntfs/ntfs_file_plan.h"

#include <gtest/gtest.h>

#include "core/memory_sector_source.h"
#include "ntfs_test_volume.h"

namespace qvx::ntfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Cluster c sits at sector 100 + c, since there is one sector per cluster and data start at sector
// 100.
constexpr std::uint64_t kDataStart = 100;

// Sector s of the disk is filled with the byte s % 251 + 1, so every sector tells where it is.
std::uint8_t sectorByte(std::uint64_t sector) {
    // Values run from 1 to 251 and are never 0, so zeros in saved output can only come from sparse
    // or uninitialized parts; sector 110 gives 111.
    return static_cast<std::uint8_t>(sector % 251 + 1);
}

std::vector<std::byte> disk() {
    // 2000 sectors, enough to hold clusters 0 to 999 at sectors 100 to 1099.
    std::vector<std::byte> bytes(2000 * kSectorSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = std::byte{sectorByte(i / kSectorSize)};
    }
    return bytes;
}

VolumeParameters volume() {
    VolumeParameters v;
    v.fileSystem = PartitionFileSystem::Ntfs;
    v.sectorsPerCluster = 1;
    v.dataStart = kDataStart;
    v.firstSector = kDataStart;
    // Runs reaching past cluster 999 lie outside the volume, which the refusal test relies on.
    v.clusterCount = 1000;
    return v;
}

// The bytes of cluster `c` (one sector).
Bytes cluster(std::uint64_t c) {
    return Bytes(kSectorSize, sectorByte(kDataStart + c));
}

// Concatenates the parts, then pads with zeros or truncates to size, for files whose end falls
// inside a cluster.
Bytes joined(std::initializer_list<Bytes> parts, std::size_t size) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    out.resize(size, 0);
    return out;
}

Result<Bytes> saved(MemorySectorSource& source, const FileDataLocator& locator) {
    return test::savedBytes(source, volume(), locator);
}

const Bytes kZeros(kSectorSize, 0);

TEST(NtfsFilePlan, RunsSparseRunsAndTheInitializedSize) {
    MemorySectorSource source(disk());
    // Clusters 10 and 11, one sparse cluster, then cluster 20; the size cuts the last 100 bytes
    // off cluster 20.
    const std::vector<NtfsDataRun> runs = {{10, 2, false}, {0, 1, true}, {20, 1, false}};
    struct Case {
        std::string what;
        std::uint64_t size;
        std::uint64_t initialized;
        Bytes expected;
    };
    const std::size_t size = 4 * kSectorSize - 100;
    const Bytes eleven = cluster(11);
    // 700 initialized bytes are all of cluster 10 plus 188 bytes of cluster 11, which assumes
    // 512-byte sectors; everything after reads as zeros up to the size.
    const Bytes partOfEleven(eleven.begin(), eleven.begin() + 188);
    const Case cases[] = {
        {"every run, the sparse one as zeros", size, size,
         joined({cluster(10), cluster(11), kZeros, cluster(20)}, size)},
        {"initialized to a sector's end", size, kSectorSize, joined({cluster(10)}, size)},
        {"initialized to inside a sector", size, 700, joined({cluster(10), partOfEleven}, size)},
        {"empty", 0, 0, {}},
    };
    for (const auto& c : cases) {
        const auto bytes = saved(source, NtfsRunsData{runs, c.size, c.initialized});
        ASSERT_TRUE(bytes.ok()) << c.what;
        EXPECT_EQ(*bytes, c.expected) << c.what;
    }
}

TEST(NtfsFilePlan, CompressionUnitsAreDecompressedStoredOrZero) {
    std::vector<std::byte> bytes = disk();
    // Cluster 30 holds one LZNT1 chunk: "abc" repeated to 33 bytes.
    const Bytes chunk = {0x05, 0xB0, 0x08, 'a', 'b', 'c', 30 - 3, 2 << 4, 0, 0};
    // The sector is zeroed first, so only the chunk and zero bytes lie in cluster 30.
    std::fill_n(bytes.begin() + (kDataStart + 30) * kSectorSize, kSectorSize, std::byte{0});
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        bytes[(kDataStart + 30) * kSectorSize + i] = std::byte{chunk[i]};
    }
    MemorySectorSource source(std::move(bytes));
    // Units of 4 clusters: compressed (1 cluster and 3 sparse), stored (4 clusters), sparse.
    NtfsRunsData data{{{30, 1, false}, {0, 3, true}, {40, 4, false}, {0, 4, true}},
                      12 * kSectorSize,
                      12 * kSectorSize,
                      4,
                      false};
    // The first unit decompresses to 33 bytes of text, then zeros to four clusters. The third,
    // fully sparse unit comes from joined's zero padding.
    Bytes unit1(4 * kSectorSize, 0);
    const std::string text = "abcabcabcabcabcabcabcabcabcabcabc";
    std::copy(text.begin(), text.end(), unit1.begin());
    const Bytes expected =
        joined({unit1, cluster(40), cluster(41), cluster(42), cluster(43)}, 12 * kSectorSize);
    const auto saved12 = saved(source, data);
    ASSERT_TRUE(saved12.ok());
    EXPECT_EQ(*saved12, expected);
}

TEST(NtfsFilePlan, EncryptedAndImpossibleDataAreRefused) {
    MemorySectorSource source(disk());
    // An encrypted stream is refused as Unsupported whether its data is held in runs or resident.
    NtfsRunsData encrypted{{{10, 2, false}}, 1000, 1000, 0, true};
    EXPECT_EQ(saved(source, encrypted).error().code, ErrorCode::Unsupported);
    NtfsResidentData residentEncrypted{{std::byte{1}, std::byte{2}}, true};
    EXPECT_EQ(saved(source, residentEncrypted).error().code, ErrorCode::Unsupported);
    // Clusters 990 to 1009 run past the 1000-cluster volume.
    NtfsRunsData outside{{{990, 20, false}}, 20 * kSectorSize, 20 * kSectorSize, 0, false};
    EXPECT_EQ(saved(source, outside).error().code, ErrorCode::Damaged);
    // Two clusters cannot supply three sectors of file size.
    NtfsRunsData cutShort{{{10, 2, false}}, 3 * kSectorSize, 3 * kSectorSize, 0, false};
    EXPECT_EQ(saved(source, cutShort).error().code, ErrorCode::Damaged);
    const auto resident = saved(source, NtfsResidentData{{std::byte{7}, std::byte{8}}, false});
    ASSERT_TRUE(resident.ok());
    EXPECT_EQ(*resident, (Bytes{7, 8}));
    // NoFileData yields an empty result, not an error.
    EXPECT_TRUE(saved(source, NoFileData{})->empty());
}

}  // namespace
}  // namespace qvx::ntfs
