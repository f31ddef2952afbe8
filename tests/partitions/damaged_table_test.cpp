// Partition tables that do not fit the disk they are on: entries reaching past its end, chains
// that point outside it or overflow 32 bits, small cards whose whole size lies within the end
// margin, and lists longer than the 26 partitions the program shows.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sparse_disk.h"
#include "partitions/partition_table_reader.h"

namespace qvx {
namespace {

using namespace qvx::test;

constexpr std::uint64_t kMiB = 2048;  // sectors

// A healthy card stays healthy however small it is; a start close to the end is still damage
// wherever the margin is a small share of the disk.
TEST(DamagedTable, EndMarginScalesDownOnSmallDisks) {
    struct Case {
        const char* name;
        std::uint64_t diskSectors;
        std::uint32_t start;
        std::uint32_t count;
        bool corrupted;
    };
    const Case cases[] = {
        {"8 MiB card, one partition from 1 MiB", 8 * kMiB, 2048, 6 * kMiB, false},
        {"4 MiB card, one partition from sector 63", 4 * kMiB, 63, 4 * kMiB - 63, false},
        {"12 MiB card, one partition from 1 MiB", 12 * kMiB, 2048, 11 * kMiB, false},
        {"8 MiB card, a start in its last eighth", 8 * kMiB, 8 * kMiB - 1000, 900, true},
        {"8 MiB card, a start beyond its end", 8 * kMiB, 9 * kMiB, 10, true},
        {"100 MiB disk, a start 1000 sectors before the end", 100 * kMiB, 100 * kMiB - 1000, 900,
         true},
        {"100 MiB disk, a start just within 0x6000 sectors of the end", 100 * kMiB,
         100 * kMiB - kEndMargin + 1, 100, true},
        {"100 MiB disk, a start 0x6000 sectors before the end", 100 * kMiB, 100 * kMiB - kEndMargin,
         100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SparseDisk disk(c.diskSectors);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, 0x0C, c.start, c.count);
        const auto reading = readPartitionTable(disk);
        EXPECT_EQ(reading.corrupted, c.corrupted);
        EXPECT_EQ(reading.startTooCloseToEnd, c.corrupted);
        EXPECT_EQ(reading.table.count(), c.corrupted ? 0U : 1U);
    }
}

// Primary and logical entries whose end (or whole extent) lies beyond the disk are listed, so
// their start can still be searched, but flagged, and the table counts as corrupted.
TEST(DamagedTable, EntriesReachingPastTheDiskAreFlagged) {
    constexpr std::uint64_t kDisk = 64 * kMiB;
    constexpr std::uint32_t kBase = 40 * kMiB;  // the extended partition
    struct Case {
        const char* name;
        std::uint32_t primaryCount;  // of the FAT32 primary at 1 MiB
        std::uint32_t logicalStart;  // relative to the extended partition's first record
        std::uint32_t logicalCount;
        bool primaryPast;
        bool logicalPast;
    };
    const Case cases[] = {
        {"both fit", 30 * kMiB, 2048, 10 * kMiB, false, false},
        {"a 2 TiB primary on a 64 MiB disk", 0xFFFF'FFFF, 2048, 10 * kMiB, true, false},
        {"a primary one sector too long", 63 * kMiB + 1, 2048, 10 * kMiB, true, false},
        {"a logical one sector too long", 30 * kMiB, 2048, 24 * kMiB - 2047, false, true},
        {"a logical that starts beyond the disk", 30 * kMiB, 30 * kMiB, 100, false, true},
        {"a logical whose start and count overflow 32 bits", 30 * kMiB, 0xFFFF'FF00, 0xFFFF'FFFF,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SparseDisk disk(kDisk);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, 0x0C, 2048, c.primaryCount);
        writeTableEntry(disk.sector(0), 1, 0x0F, kBase, 24 * kMiB);
        writeTableEntry(disk.sector(kBase), 0, 0x06, c.logicalStart, c.logicalCount);

        const auto reading = readPartitionTable(disk);
        ASSERT_EQ(reading.table.count(), 2U);
        const auto& primary = reading.table.entries()[0];
        const auto& logical = reading.table.entries()[1];
        EXPECT_EQ(primary.endsPastDisk, c.primaryPast);
        EXPECT_EQ(logical.endsPastDisk, c.logicalPast);
        // 64-bit sums: nothing wraps to an end before the start.
        EXPECT_EQ(logical.startSector, std::uint64_t{kBase} + c.logicalStart);
        EXPECT_EQ(logical.sectorCount(), c.logicalCount);
        EXPECT_EQ(reading.corrupted, c.primaryPast || c.logicalPast);
        EXPECT_FALSE(reading.startTooCloseToEnd);
    }
}

// Links that point beyond the disk, back into the chain, or far out by 32-bit overflow: the
// walk ends with what it listed, reading no sector twice.
TEST(DamagedTable, ChainsThatLeaveTheDiskOrLoopEnd) {
    constexpr std::uint64_t kDisk = 64 * kMiB;
    constexpr std::uint32_t kBase = 10 * kMiB;
    struct Case {
        const char* name;
        std::uint32_t link;  // of the first record, relative to the base
    };
    for (const Case c : {Case{"past the disk's end", 100 * kMiB}, Case{"to 2^32 - 1", 0xFFFF'FFFF},
                         Case{"back to the master boot record's sector", 0},
                         Case{"to the first logical's boot sector", 2048}}) {
        SCOPED_TRACE(c.name);
        SparseDisk disk(kDisk);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, 0x05, kBase, 20 * kMiB);
        writeTableEntry(disk.sector(kBase), 0, 0x06, 2048, kMiB);
        writeTableEntry(disk.sector(kBase), 1, 0x05, c.link, kMiB);
        const auto reading = readPartitionTable(disk);
        ASSERT_GE(reading.table.count(), 1U);
        EXPECT_EQ(reading.table.entries()[0].startSector, kBase + 2048U);
        EXPECT_LE(disk.sectorsRead(), 8U);
        EXPECT_LE(reading.table.count(), 2U);
    }
}

TEST(DamagedTable, SaysWhenTheListWasCutAtTwentySix) {
    struct Case {
        std::uint32_t logicals;
        bool cut;
    };
    for (const Case c : {Case{25, false}, Case{26, true}, Case{40, true}}) {
        SCOPED_TRACE(c.logicals);
        SparseDisk disk(4'000'000);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, 0x0C, 2048, 1000);
        writeTableEntry(disk.sector(0), 1, 0x05, 10'000, 2'000'000);
        for (std::uint32_t i = 0; i < c.logicals; ++i) {
            const std::uint64_t record = 10'000 + std::uint64_t{i} * 4096;
            writeTableEntry(disk.sector(record), 0, 0x06, 63, 1000);
            if (i + 1 < c.logicals) {
                writeTableEntry(disk.sector(record), 1, 0x05, (i + 1) * 4096, 4096);
            }
        }
        const auto reading = readPartitionTable(disk);
        EXPECT_EQ(reading.table.count(), std::min<std::size_t>(1 + c.logicals, 26));
        EXPECT_EQ(reading.listCut, c.cut);
    }
}

}  // namespace
}  // namespace qvx
