/*
 * Hand-built boot sectors check how FAT boot sectors are parsed, judged and turned into a volume
 * layout. fat32Boot() and fat16Boot() fill the fields at their little-endian offsets with put16
 * and put32, and each test damages copies of them. parseBootSector returns a verdict of Valid,
 * Insane (refused with a problem text) or Foreign (no 0x55AA signature, or not the expected kind).
 * A Valid result's fields go to volumeFromBootSector together with the partition's first sector.
 * Further checks cover bootSectorKind on whole and truncated sectors, and whether a FAT begins
 * with the media byte.
 */
#include "filesystems/fat/boot_sector.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace qvx::fat {
namespace {

using Bytes = std::vector<std::byte>;

// Little-endian: the low byte goes first, as FAT stores every multi-byte field.
void put16(Bytes& b, std::size_t off, std::uint32_t v) {
    b[off] = std::byte(v & 0xFF);
    b[off + 1] = std::byte((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::size_t off, std::uint32_t v) {
    put16(b, off, v & 0xFFFF);
    put16(b, off + 2, v >> 16);
}
void putText(Bytes& b, std::size_t off, std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        b[off + i] = std::byte(static_cast<unsigned char>(t[i]));
    }
}

// A FAT32 boot sector as mkfs.fat writes it for a 1 GiB volume.
Bytes fat32Boot() {
    Bytes b(512);
    put16(b, 11, 512);
    b[13] = std::byte{8};
    put16(b, 14, 32);
    b[16] = std::byte{2};
    b[21] = std::byte{0xF8};
    // 2,097,152 total sectors of 512 bytes is 1 GiB. Offset 36 is sectors per FAT and offset 44
    // the root cluster.
    put32(b, 32, 2'097'152);
    put32(b, 36, 2'044);
    put32(b, 44, 2);
    putText(b, 82, "FAT32   ");
    b[510] = std::byte{0x55};
    b[511] = std::byte{0xAA};
    return b;
}

// A FAT16 boot sector: 64 sectors per cluster, 512 root entries.
Bytes fat16Boot() {
    Bytes b(512);
    put16(b, 11, 512);
    b[13] = std::byte{64};
    put16(b, 14, 4);
    b[16] = std::byte{2};
    put16(b, 17, 512);
    b[21] = std::byte{0xF8};
    put16(b, 22, 32);
    put32(b, 32, 500'000);
    putText(b, 54, "FAT16   ");
    b[510] = std::byte{0x55};
    b[511] = std::byte{0xAA};
    return b;
}

TEST(FatBootSector, SaneSectorsGiveTheVolumeLayout) {
    const ParsedBootSector f32 = parseBootSector(fat32Boot(), PartitionFileSystem::Fat32, 0);
    ASSERT_EQ(f32.verdict, BootSectorVerdict::Valid) << f32.problem;
    const VolumeParameters v32 =
        volumeFromBootSector(f32.fields, 2048, ParametersOrigin::BootSector);
    // Reserved sectors come first (32), then two FATs of 2044 sectors each, then data at 2048 +
    // 4120 = 6168.
    EXPECT_EQ(v32.fat.firstFat, 2048u + 32);
    EXPECT_EQ(v32.fat.secondFat, 2048u + 32 + 2044);
    EXPECT_EQ(v32.dataStart, 2048u + 32 + 2 * 2044);
    EXPECT_EQ(v32.fat.rootCluster, 2u);
    EXPECT_EQ(v32.endSector, 2048u + 2'097'152);
    // Cluster numbering starts at 2, so cluster 0 would lie two clusters (16 sectors) before the
    // data start: 6152.
    EXPECT_EQ(v32.cluster0Start(), static_cast<std::int64_t>(2048 + 32 + 2 * 2044 - 16));
    // (2,097,152 − 4120) / 8 = 261,629 clusters.
    EXPECT_EQ(v32.clusterCount, (2'097'152u - 32 - 2 * 2044) / 8);
    // A FAT too small for the data area: only the clusters it can number are the volume's.
    Bytes smallFat = fat32Boot();
    put32(smallFat, 36, 100);
    const ParsedBootSector small = parseBootSector(smallFat, PartitionFileSystem::Fat32, 0);
    ASSERT_EQ(small.verdict, BootSectorVerdict::Valid);
    EXPECT_EQ(volumeFromBootSector(small.fields, 0, ParametersOrigin::BootSector).clusterCount,
              100u * 128 - 2);

    const ParsedBootSector f16 = parseBootSector(fat16Boot(), PartitionFileSystem::Fat16, 0);
    ASSERT_EQ(f16.verdict, BootSectorVerdict::Valid) << f16.problem;
    const VolumeParameters v16 = volumeFromBootSector(f16.fields, 63, ParametersOrigin::BootSector);
    // 512 root entries × 32 bytes fill 32 sectors.
    EXPECT_EQ(v16.fat.rootSectors, 32u);
    EXPECT_EQ(v16.fat.rootDirSector, 63u + 4 + 64);
    EXPECT_EQ(v16.dataStart, 63u + 4 + 64 + 32);
    // Data starts 100 sectors into the volume (4 + 2 × 32 + 32), giving 499,900 / 64 = 7810 whole
    // clusters.
    EXPECT_EQ(v16.clusterCount, (500'000u - 100) / 64);
    // Cluster 0 would lie before the volume: the table value goes below the first sector.
    EXPECT_EQ(v16.cluster0Start(), 63 + 100 - 128);
}

TEST(FatBootSector, InsaneNumbersAreRefusedNotUsed) {
    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
    };
    const std::vector<Damage> damages = {
        {"cluster size 3", [](Bytes& b) { b[13] = std::byte{3}; }},
        {"cluster size 0", [](Bytes& b) { b[13] = std::byte{0}; }},
        {"cluster size 255", [](Bytes& b) { b[13] = std::byte{255}; }},
        {"no reserved sectors", [](Bytes& b) { put16(b, 14, 0); }},
        {"no FATs", [](Bytes& b) { b[16] = std::byte{0}; }},
        {"no sectors per FAT", [](Bytes& b) { put32(b, 36, 0); }},
        {"FATs larger than the volume", [](Bytes& b) { put32(b, 36, 2'000'000); }},
        {"sector size 4096", [](Bytes& b) { put16(b, 11, 4096); }},
        {"root cluster 0", [](Bytes& b) { put32(b, 44, 0); }},
        {"no total sectors", [](Bytes& b) { put32(b, 32, 0); }},
    };
    for (const Damage& damage : damages) {
        Bytes b = fat32Boot();
        damage.apply(b);
        // Each damage alone must be refused, with a problem text saying why.
        const ParsedBootSector parsed = parseBootSector(b, PartitionFileSystem::Fat32, 0);
        EXPECT_EQ(parsed.verdict, BootSectorVerdict::Insane) << damage.name;
        EXPECT_FALSE(parsed.problem.empty()) << damage.name;
    }
    // A volume longer than the disk it is on.
    EXPECT_EQ(parseBootSector(fat32Boot(), PartitionFileSystem::Fat32, 1'000'000).verdict,
              BootSectorVerdict::Insane);
    Bytes noRoot = fat16Boot();
    // A FAT16 volume with no root entries has no root directory at all.
    put16(noRoot, 17, 0);
    EXPECT_EQ(parseBootSector(noRoot, PartitionFileSystem::Fat16, 0).verdict,
              BootSectorVerdict::Insane);
}

TEST(FatBootSector, SignatureAndKindAndEveryCut) {
    Bytes unsigned32 = fat32Boot();
    unsigned32[511] = std::byte{0};
    // A missing signature makes the sector Foreign, not Insane.
    EXPECT_EQ(parseBootSector(unsigned32, PartitionFileSystem::Fat32, 0).verdict,
              BootSectorVerdict::Foreign);
    EXPECT_EQ(bootSectorKind(unsigned32), std::nullopt);
    EXPECT_EQ(bootSectorKind(fat32Boot()), PartitionFileSystem::Fat32);
    EXPECT_EQ(bootSectorKind(fat16Boot()), PartitionFileSystem::Fat16);
    EXPECT_EQ(parseBootSector(fat32Boot(), PartitionFileSystem::Ntfs, 0).verdict,
              BootSectorVerdict::Foreign);
    const Bytes whole = fat32Boot();
    // Every truncation shorter than 512 bytes must fail to parse and must have no kind.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        const ByteSpan part(whole.data(), cut);
        EXPECT_NE(parseBootSector(part, PartitionFileSystem::Fat32, 0).verdict,
                  BootSectorVerdict::Valid);
        EXPECT_EQ(bootSectorKind(part), std::nullopt);
    }
}

TEST(FatBootSector, FatMustBeginWithTheMediaByte) {
    const Bytes fat = {std::byte{0xF8}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x0F}};
    EXPECT_TRUE(fatBeginsWithMedia(fat, 0xF8));
    EXPECT_FALSE(fatBeginsWithMedia(fat, 0xF0));
    const Bytes removable = {std::byte{0xF0}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    EXPECT_TRUE(fatBeginsWithMedia(removable, 0xF0));
    const Bytes zeros(512);
    // An all-zero sector is refused even when the expected media byte is 0. An empty span is
    // refused as well.
    EXPECT_FALSE(fatBeginsWithMedia(zeros, 0));
    EXPECT_FALSE(fatBeginsWithMedia({}, 0xF8));
}

}  // namespace
}  // namespace qvx::fat
