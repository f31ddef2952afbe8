/*
 * Checks readPartitionTable against master boot records and extended chains written byte by byte
 * into a SparseDisk. The tests cover which signature bytes count, how type bytes and boot-sector
 * texts choose a label, and how an entry starting too near the disk end marks the reading
 * corrupted. They also cover how looping chains and chains past the partition cap end. The labels
 * helper reduces a reading to its label strings, and listed from the shared fixtures adds start
 * and end sectors.
 */
#include "partitions/partition_table_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sparse_disk.h"
#include "partitions/listed_partitions.h"

namespace qvx {
namespace {

using namespace qvx::test;

// Sectors that are never written read back as zeros, so only the records and boot sectors a test
// writes matter.
constexpr std::uint64_t kDiskSectors = 4'000'000;

// Keeps table order, so the expected vectors check the order as well as the names.
std::vector<std::string> labels(const PartitionTableReading& reading) {
    std::vector<std::string> result;
    for (const auto& entry : reading.table.entries()) {
        result.push_back(entry.label);
    }
    return result;
}

TEST(PartitionTableReader, EitherSignatureByteIsEnough) {
    struct Case {
        std::uint8_t at510, at511;
        bool read;
    };
    // 0x55 at 510 or 0xAA at 511 is enough on its own; the two bytes swapped, or both zero, are
    // not. None of these cases marks the reading corrupted.
    for (const Case c : {Case{0x55, 0xAA, true}, Case{0x55, 0x00, true}, Case{0x00, 0xAA, true},
                         Case{0xAA, 0x55, false}, Case{0x00, 0x00, false}}) {
        SparseDisk disk(kDiskSectors);
        // A FAT32-type primary at 2048 makes a found signature also produce a listed partition.
        writeTableEntry(disk.sector(0), 0, 0x0C, 2048, 100'000);
        writeSignature(disk.sector(0), c.at510, c.at511);
        const auto reading = readPartitionTable(disk);
        SCOPED_TRACE(testing::Message() << std::hex << int{c.at510} << " " << int{c.at511});
        EXPECT_EQ(reading.signatureFound, c.read);
        EXPECT_EQ(reading.partitionFound(), c.read);
        EXPECT_FALSE(reading.corrupted);
    }
}

// Without a boot sector to say otherwise, the type byte decides; FAT12 is listed only inside
// the extended partition.
TEST(PartitionTableReader, TypeBytesListedAsPrimaryAndAsLogical) {
    struct Case {
        std::uint8_t type;
        const char* primary;  // nullptr: not listed
        const char* logical;
    };
    // Type 0x01 is listed only as a logical partition, and 0x83, 0xEE and 0x82 are never listed
    // from the type byte alone.
    const Case cases[] = {
        {0x01, nullptr, "FAT16"}, {0x04, "FAT16", "FAT16"}, {0x06, "FAT16", "FAT16"},
        {0x0E, "FAT16", "FAT16"}, {0x0B, "FAT32", "FAT32"}, {0x0C, "FAT32", "FAT32"},
        {0x07, "NTFS", "NTFS"},   {0x83, nullptr, nullptr}, {0xEE, nullptr, nullptr},
        {0x82, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << std::hex << int{c.type});
        SparseDisk disk(kDiskSectors);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, c.type, 2048, 1000);
        // Slot 1 links an extended partition at 10 000, whose first record puts a logical of the
        // same type 63 sectors into it.
        writeTableEntry(disk.sector(0), 1, 0x05, 10'000, 100'000);
        writeTableEntry(disk.sector(10'000), 0, c.type, 63, 1000);

        std::vector<std::string> expected;
        for (const char* name : {c.primary, c.logical}) {
            if (name != nullptr) {
                // Numbers follow what is listed, so for type 0x01 the logical becomes "Partition -
                // 1 ( FAT16 )".
                expected.push_back("Partition - " + std::to_string(expected.size() + 1) + " ( " +
                                   name + " )");
            }
        }
        EXPECT_EQ(labels(readPartitionTable(disk)), expected);
    }
}

TEST(PartitionTableReader, BootSectorOverridesTypeByteInFixedOrder) {
    struct Case {
        std::vector<std::pair<std::size_t, std::string_view>> texts;
        std::uint8_t type;
        const char* name;  // nullptr: not listed
    };
    // Texts go at offsets 3, 54 and 82 of the partition's first sector. FAT32 beats FAT16, which
    // beats NTFS, whatever the type byte says. EXFAT text with a Linux type lists nothing, and no
    // text falls back to the type byte.
    const Case cases[] = {
        {{{82, "FAT32"}}, 0x83, "FAT32"},
        {{{54, "FAT16"}}, 0x83, "FAT16"},
        {{{3, "NTFS"}}, 0x83, "NTFS"},
        {{{3, "NTFS"}, {54, "FAT16"}}, 0x07, "FAT16"},
        {{{54, "FAT16"}, {82, "FAT32"}}, 0x06, "FAT32"},
        {{{3, "EXFAT"}}, 0x83, nullptr},
        {{}, 0x07, "NTFS"},
    };
    for (const Case& c : cases) {
        SparseDisk disk(kDiskSectors);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, c.type, 2048, 1000);
        for (const auto& [offset, text] : c.texts) {
            // Each text goes into the boot sector at the partition start, 2048.
            writeText(disk.sector(2048), offset, text);
        }
        const auto reading = readPartitionTable(disk);
        if (c.name == nullptr) {
            EXPECT_FALSE(reading.partitionFound());
        } else {
            EXPECT_EQ(labels(reading),
                      std::vector<std::string>{std::string("Partition - 1 ( ") + c.name + " )"});
        }
    }
}

// A boot sector that cannot be read must not pass on what the previous entry's boot sector
// said.
TEST(PartitionTableReader, UnreadableBootSectorDoesNotInheritPreviousOverride) {
    SparseDisk disk(kDiskSectors);
    writeSignature(disk.sector(0));
    // Both entries carry a Linux type byte, so only a readable FAT32 boot sector can get one
    // listed; the second entry's sector at 4096 fails to read.
    writeTableEntry(disk.sector(0), 0, 0x83, 2048, 1000);
    writeTableEntry(disk.sector(0), 1, 0x83, 4096, 1000);
    writeFat32BootSector(disk.sector(2048), 1000);
    disk.makeUnreadable(4096);

    const auto reading = readPartitionTable(disk);
    // The end is start plus size: 2048 + 1000 = 3048.
    EXPECT_EQ(listed(reading.table),
              (std::vector<Listed>{{"Partition - 1 ( FAT32 )", 2048, 3048}}));
    // The failed sector is recorded in the reading as a run of one sector.
    EXPECT_EQ(reading.unreadable.runs(), (std::vector<SectorRun>{{4096, 1}}));
}

TEST(PartitionTableReader, PrimaryStartingTooCloseToDiskEndEndsTheReading) {
    struct Case {
        std::uint64_t secondStart;
        bool corrupted;
    };
    // A start exactly kEndMargin before the end is accepted; one sector later, 1000 sectors before
    // the end, or past the end, marks the reading corrupted.
    for (const Case c :
         {Case{kDiskSectors - 1000, true}, Case{kDiskSectors + 5, true},
          Case{kDiskSectors - kEndMargin + 1, true}, Case{kDiskSectors - kEndMargin, false}}) {
        SCOPED_TRACE(c.secondStart);
        SparseDisk disk(kDiskSectors);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, 0x0C, 2048, 1000);
        writeTableEntry(disk.sector(0), 1, 0x0C, static_cast<std::uint32_t>(c.secondStart), 10);
        writeTableEntry(disk.sector(0), 2, 0x07, 8192, 1000);
        const auto reading = readPartitionTable(disk);
        EXPECT_EQ(reading.corrupted, c.corrupted);
        // What came before the damaged entry stays; what comes after is not read.
        EXPECT_EQ(reading.table.count(), c.corrupted ? 1U : 3U);
        // Entry 0 stays the default choice even when reading stopped at the next entry.
        EXPECT_EQ(reading.firstPartition, std::optional<std::size_t>(0));
    }
}

// Two primaries, then three logical partitions: one in the first slot of each record as
// partitioning tools write them, one in the third slot of the second record (a hand-edited
// or damaged chain that operating systems still mount), linked from the fourth slot.
TEST(PartitionTableReader, FollowsExtendedChainThroughEverySlot) {
    SparseDisk disk(kDiskSectors);
    auto mbr = disk.sector(0);
    writeSignature(mbr);
    writeTableEntry(mbr, 0, 0x0C, 2048, 200'000);
    writeTableEntry(mbr, 1, 0x07, 202'048, 100'000);
    writeTableEntry(mbr, 2, 0x0F, 400'000, 1'000'000);

    // A logical's start is relative to the record holding it, while a link's start is relative to
    // the first extended record, base. So the record linked from the second record sits at base +
    // 300 000, not at second + 300 000.
    const std::uint64_t base = 400'000;
    writeTableEntry(disk.sector(base), 0, 0x06, 2048, 50'000);
    writeTableEntry(disk.sector(base), 1, 0x05, 100'000, 200'000);
    const std::uint64_t second = base + 100'000;
    writeTableEntry(disk.sector(second), 0, 0x0B, 2048, 30'000);
    writeTableEntry(disk.sector(second), 2, 0x06, 40'000, 20'000);
    writeTableEntry(disk.sector(second), 3, 0x05, 300'000, 100'000);
    writeTableEntry(disk.sector(base + 300'000), 0, 0x01, 63, 1000);

    const auto reading = readPartitionTable(disk);
    // Primary ends are start plus size, e.g. 2048 + 200 000 = 202 048, and the type 0x01 logical
    // is listed as FAT16.
    EXPECT_EQ(listed(reading.table),
              (std::vector<Listed>{
                  {"Partition - 1 ( FAT32 )", 2048, 202'048},
                  {"Partition - 2 ( NTFS )", 202'048, 302'048},
                  {"Partition - 3 ( FAT16 )", base + 2048, base + 52'048},
                  {"Partition - 4 ( FAT32 )", second + 2048, second + 32'048},
                  {"Partition - 5 ( FAT16 )", second + 40'000, second + 60'000},
                  {"Partition - 6 ( FAT16 )", base + 300'063, base + 301'063},
              }));
    EXPECT_EQ(reading.firstPartition, std::optional<std::size_t>(0));
}

TEST(PartitionTableReader, LoopingChainEnds) {
    struct Case {
        const char* name;
        std::uint32_t secondLink;  // where the second record links to, relative to the base
    };
    // A link of 0 leads back to the record at 10 000; 5000 points the second record, at 10 000 +
    // 5000, at itself.
    for (const Case c : {Case{"back to the first record", 0}, Case{"to itself", 5000}}) {
        SCOPED_TRACE(c.name);
        SparseDisk disk(kDiskSectors);
        writeSignature(disk.sector(0));
        writeTableEntry(disk.sector(0), 0, 0x05, 10'000, 100'000);
        writeTableEntry(disk.sector(10'000), 0, 0x06, 63, 1000);
        writeTableEntry(disk.sector(10'000), 1, 0x05, 5000, 2000);
        writeTableEntry(disk.sector(15'000), 0, 0x0B, 63, 1000);
        writeTableEntry(disk.sector(15'000), 1, 0x05, c.secondLink, 2000);

        const auto reading = readPartitionTable(disk);
        // Even with the loop, each logical appears once and the reading ends.
        EXPECT_EQ(labels(reading),
                  (std::vector<std::string>{"Partition - 1 ( FAT16 )", "Partition - 2 ( FAT32 )"}));
        // Only logical partitions: none is the default choice.
        EXPECT_FALSE(reading.firstPartition.has_value());
    }
}

TEST(PartitionTableReader, ListsAtMost26PartitionsAndStopsTheChainThere) {
    SparseDisk disk(kDiskSectors);
    writeSignature(disk.sector(0));
    writeTableEntry(disk.sector(0), 0, 0x0C, 2048, 1000);
    writeTableEntry(disk.sector(0), 1, 0x05, 10'000, 2'000'000);
    // Forty chained records, each 4096 sectors after the last, hold one logical each, which is
    // more than the cap allows.
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint64_t record = 10'000 + std::uint64_t{i} * 4096;
        writeTableEntry(disk.sector(record), 0, 0x06, 63, 1000);
        writeTableEntry(disk.sector(record), 1, 0x05, (i + 1) * 4096, 4096);
    }
    const auto reading = readPartitionTable(disk);
    ASSERT_EQ(reading.table.count(), DiskPartitionTable::kMaxPartitions);
    EXPECT_EQ(reading.table.entries().back().label, "Partition - 26 ( FAT16 )");
    // The master boot record and the first entry's boot sector, then 25 records with one boot
    // sector each, and nothing after the cap.
    EXPECT_EQ(disk.runsRead(), 2U + 1U + 25U * 2U);
}

}  // namespace
}  // namespace qvx
