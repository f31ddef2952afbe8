/*
 * Checks parseBootSector against sectors built by bootSector from BootFields. Five valid
 * geometries must be read back with the cluster, record and index-record sizes derived from them.
 * Every truncated sector must be judged Foreign. Single damaged fields must give Foreign or
 * Insane, and randomly damaged parameter bytes must never yield a Valid verdict with out-of-range
 * sizes. Each test builds its own sectors, so the tests share no state.
 */
#include "filesystems/ntfs/boot_sector.h"

#include <random>

#include <gtest/gtest.h>

#include "ntfs_bytes.h"

namespace qvx::ntfs {
namespace {

using namespace qvx::test::ntfs;

// One geometry to feed bootSector, with the byte sizes the parser is expected to derive from it;
// name only labels failures.
struct Layout {
    std::string name;
    BootFields fields;
    std::uint64_t clusterBytes;
    std::uint32_t recordBytes;
    std::uint32_t indexRecordBytes;
};

std::vector<Layout> layouts() {
    BootFields large;
    // As a signed byte 0xF4 is -12, a power of two; at 512-byte sectors that is 2 MiB, while 0xF3
    // (4 MiB) in the damage test must be refused.
    large.sectorsPerCluster = 0xF4;  // 2^12 sectors
    // At 4096 sectors per cluster, 8,000,000 sectors make 1953 whole clusters; MFT cluster 2 and
    // mirror cluster 1 lie inside them.
    large.totalSectors = 8'000'000;
    large.mftCluster = 2;
    large.mftMirrorCluster = 1;
    // 0xF4 again means 2^12, here in bytes: 4096-byte index records, smaller than one 2 MiB
    // cluster.
    large.clustersPerIndexRecord = 0xF4;
    BootFields bigSectors;
    bigSectors.bytesPerSector = 4096;
    bigSectors.sectorsPerCluster = 1;
    bigSectors.clustersPerRecord = 1;
    bigSectors.totalSectors = 16'000;
    BootFields small;
    // 512-byte clusters, so 2 clusters per record give 1024 bytes and 8 per index record give
    // 4096.
    small.sectorsPerCluster = 1;
    small.clustersPerRecord = 2;
    small.clustersPerIndexRecord = 8;
    BootFields largest;
    // 128 × 512 = 65536-byte clusters; 0xF4 gives 4096-byte records, and the default of one
    // cluster per index record gives 65536.
    largest.sectorsPerCluster = 128;
    largest.clustersPerRecord = 0xF4;
    // Expected sizes traced from the fields: the defaults give 512 × 8 = 4096-byte clusters, 0xF6
    // (-10) gives 2^10 = 1024-byte records, and one cluster gives 4096-byte index records. A count
    // byte below 0x80 counts clusters, and a byte above it is a negative power of two in bytes.
    return {
        {"8 sectors per cluster, 1024-byte records", BootFields{}, 4096, 1024, 4096},
        {"2 MiB clusters", large, 2 << 20, 1024, 4096},
        {"4096-byte sectors and records", bigSectors, 4096, 4096, 4096},
        {"record size counted in clusters", small, 512, 1024, 4096},
        {"64 KiB clusters, 4096-byte records", largest, 65536, 4096, 65536},
    };
}

// Only fields that the parser copies or derives are compared. ASSERT stops at the first layout not
// judged Valid, because its fields would then mean nothing.
TEST(NtfsBootSector, LayoutsAreRead) {
    for (const auto& layout : layouts()) {
        const Bytes sector = bootSector(layout.fields);
        const auto parse = parseBootSector(spanOf(sector));
        ASSERT_EQ(parse.verdict, BootSectorVerdict::Valid) << layout.name;
        EXPECT_EQ(parse.fields.clusterBytes, layout.clusterBytes) << layout.name;
        EXPECT_EQ(parse.fields.recordBytes, layout.recordBytes) << layout.name;
        EXPECT_EQ(parse.fields.indexRecordBytes, layout.indexRecordBytes) << layout.name;
        EXPECT_EQ(parse.fields.mftCluster, layout.fields.mftCluster) << layout.name;
        EXPECT_EQ(parse.fields.totalSectors, layout.fields.totalSectors) << layout.name;
    }
}

// Every prefix from 0 to 511 bytes must be Foreign, not Insane. Even prefixes that hold the name
// and all the parameter fields lack the 55 AA at offsets 510 and 511.
TEST(NtfsBootSector, AnyCutIsNotABootSector) {
    const Bytes sector = bootSector(BootFields{});
    for (std::size_t length = 0; length < sector.size(); ++length) {
        EXPECT_EQ(parseBootSector(spanOf(sector).first(length)).verdict, BootSectorVerdict::Foreign)
            << length;
    }
}

TEST(NtfsBootSector, DamagedFieldsAreNotBelieved) {
    auto with = [](auto change) {
        BootFields f;
        change(f);
        return bootSector(f);
    };
    struct Case {
        std::string what;
        Bytes bytes;
        BootSectorVerdict verdict;
    };
    Bytes noSignature = bootSector(BootFields{});
    // Offset 511 holds the AA of the closing 55 AA.
    noSignature[511] = 0x00;
    Bytes fatName = bootSector(BootFields{});
    // Offset 3 starts the 8-byte name "NTFS    "; changing only its first letter must make the
    // sector foreign.
    fatName[3] = 'M';
    // Foreign is for sectors that do not claim NTFS; Insane is for sectors that claim it but carry
    // an impossible geometry. Traced: 3 sectors per cluster is not a power of two; 0xF7 means 2^9
    // = 512-byte records; 32 clusters of 4096 bytes make 128 KiB index records; the default
    // 2,000,000 sectors hold 250,000 clusters, so MFT cluster 250,000 is one past the last.
    const Case cases[] = {
        {"no 55 AA", noSignature, BootSectorVerdict::Foreign},
        {"another file system's name", fatName, BootSectorVerdict::Foreign},
        {"0 sectors per cluster", with([](BootFields& f) { f.sectorsPerCluster = 0; }),
         BootSectorVerdict::Insane},
        {"3 sectors per cluster", with([](BootFields& f) { f.sectorsPerCluster = 3; }),
         BootSectorVerdict::Insane},
        {"clusters of 4 MiB", with([](BootFields& f) { f.sectorsPerCluster = 0xF3; }),
         BootSectorVerdict::Insane},
        {"300-byte sectors", with([](BootFields& f) { f.bytesPerSector = 300; }),
         BootSectorVerdict::Insane},
        {"512-byte records", with([](BootFields& f) { f.clustersPerRecord = 0xF7; }),
         BootSectorVerdict::Insane},
        {"records of 3 clusters", with([](BootFields& f) { f.clustersPerRecord = 3; }),
         BootSectorVerdict::Insane},
        {"record size 0", with([](BootFields& f) { f.clustersPerRecord = 0; }),
         BootSectorVerdict::Insane},
        {"index records of 128 KiB", with([](BootFields& f) { f.clustersPerIndexRecord = 32; }),
         BootSectorVerdict::Insane},
        {"MFT beyond the volume", with([](BootFields& f) { f.mftCluster = 250'000; }),
         BootSectorVerdict::Insane},
        {"mirror beyond the volume", with([](BootFields& f) { f.mftMirrorCluster = ~0ull; }),
         BootSectorVerdict::Insane},
        {"no sectors", with([](BootFields& f) { f.totalSectors = 0; }), BootSectorVerdict::Insane},
        {"a volume beyond 2^52 bytes", with([](BootFields& f) { f.totalSectors = ~0ull; }),
         BootSectorVerdict::Insane},
    };
    for (const auto& c : cases) {
        const BootSectorParse parse = parseBootSector(spanOf(c.bytes));
        EXPECT_EQ(parse.verdict, c.verdict) << c.what;
        // An insane one says why it was refused; a foreign one is simply not NTFS.
        EXPECT_EQ(parse.problem.empty(), c.verdict == BootSectorVerdict::Foreign) << c.what;
    }
}

// The seed is fixed at 7, so failures repeat. Each round overwrites three random bytes at offsets
// 11 to 80, which covers bytes per sector through the serial number and one byte beyond. Any
// verdict may result, but a Valid one must keep the cluster within kLargestCluster, records at
// most 4096 bytes and the MFT inside the volume.
TEST(NtfsBootSector, RandomDamageGivesAVerdictWithSaneSizes) {
    std::mt19937 random(7);
    for (const auto& layout : layouts()) {
        for (int round = 0; round < 3000; ++round) {
            Bytes sector = bootSector(layout.fields);
            for (int i = 0; i < 3; ++i) {
                sector[11 + random() % 70] = static_cast<std::uint8_t>(random());
            }
            const auto parse = parseBootSector(spanOf(sector));
            if (parse.verdict == BootSectorVerdict::Valid) {
                ASSERT_LE(parse.fields.clusterBytes, kLargestCluster);
                ASSERT_LE(parse.fields.recordBytes, 4096u);
                ASSERT_LT(parse.fields.mftCluster, parse.fields.clusterCount());
            }
        }
    }
}

}  // namespace
}  // namespace qvx::ntfs
