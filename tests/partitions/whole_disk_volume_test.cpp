// A disk whose sector 0 is itself a boot sector is one volume, numbered 1.
#include <gtest/gtest.h>

#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "partitions/partition_table_reader.h"
#include "partitions/whole_disk_volume.h"

namespace qvx {
namespace {

TEST(WholeDiskVolume, FormattedWithoutATableIsOnePartition) {
    // Both formatters are needed because the loop below makes FAT and NTFS images alike.
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mkntfs")
    struct Case {
        PartitionFileSystem fileSystem;
        std::uint64_t sectors;
    };
    for (const Case& c :
         {Case{PartitionFileSystem::Fat16, 65'536}, Case{PartitionFileSystem::Fat32, 140'000},
          Case{PartitionFileSystem::Ntfs, 65'536}}) {
        test::TempDir dir;
        // The image holds exactly `sectors` sectors, e.g. 65,536 * kSectorSize bytes.
        const auto image = test::makeImage(dir / "card.img", c.sectors * kSectorSize);
        if (c.fileSystem == PartitionFileSystem::Ntfs) {
            // Formatting from sector 0 leaves no partition table, so sector 0 is the boot sector
            // itself.
            ASSERT_TRUE(test::formatNtfs(image, 0, c.sectors));
        } else {
            ASSERT_TRUE(test::formatFat(image, 0, c.sectors,
                                        c.fileSystem == PartitionFileSystem::Fat32 ? 32 : 16));
        }
        test::ImageSource source(image);
        const PartitionTableReading reading = readPartitionTable(source);
        // The file-system name tells which of the three cases failed.
        ASSERT_EQ(reading.table.count(), 1u) << fileSystemName(c.fileSystem);
        const PartitionEntry& entry = reading.table.entries()[0];
        EXPECT_EQ(entry.fileSystem, c.fileSystem);
        EXPECT_EQ(entry.startSector, 0u);
        EXPECT_LE(entry.endSector, c.sectors);
        // With the end in (sectors - 64, sectors], a formatter may leave a few trailing sectors
        // unused: for 65,536 sectors the end lies in 65,473 to 65,536.
        EXPECT_GT(entry.endSector, c.sectors - 64);
        EXPECT_EQ(entry.origin, PartitionOrigin::WholeDisk);
        // The whole-disk volume is numbered 1 in its label.
        EXPECT_EQ(entry.label,
                  "Partition - 1 ( " + std::string(fileSystemName(c.fileSystem)) + " )");
        EXPECT_FALSE(reading.corrupted);
        EXPECT_EQ(reading.firstPartition, 0u);
    }
}

TEST(WholeDiskVolume, NameAndSignatureAloneAreNotEnough) {
    std::vector<std::byte> sector(512);
    const std::string_view name = "FAT32   ";
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Offset 82 is where a FAT32 boot sector holds its file-system type name.
        sector[82 + i] = std::byte(static_cast<unsigned char>(name[i]));
    }
    // The 0x55 0xAA boot signature at bytes 510 and 511.
    sector[510] = std::byte{0x55};
    sector[511] = std::byte{0xAA};
    // Everything else is zero, so no geometry backs the name and signature.
    EXPECT_FALSE(wholeDiskVolume(sector, 100'000));
    // One byte where the OEM name starts, at offset 3, is still not enough.
    sector[3] = std::byte{'N'};
    EXPECT_FALSE(wholeDiskVolume(sector, 100'000));
}

}  // namespace
}  // namespace qvx
