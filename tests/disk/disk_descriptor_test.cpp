/*
 * Checks the pure steps that turn BlockDeviceFacts into a DiskDescriptor and then into the text
 * shown for it. describeDisk fills the descriptor from the facts and a disk number, and diskLabel,
 * capacityText, sliderMaximum and detailRows read it back. Each test builds its inputs by hand,
 * with no sysfs tree or device behind them, and compares the results against a table of cases, so
 * a changed rule shows up as a named failing case.
 */
#include "disk/disk_descriptor.h"

#include <gtest/gtest.h>

#include "disk/block_device_facts.h"

namespace qvx {
namespace {

// The label is the media type, except that the fixed, removable and image constants and the longer
// "Removable media other than floppy or tape" map to fixed wording. Any other text, even a
// lower-case variant of a known type, passes through unchanged before " (DiskN)".
TEST(DiskLabel, FollowsTheMediaTypeAndEndsInTheDiskDigit) {
    const struct {
        const char* mediaType;
        std::size_t index;
        const char* label;
    } cases[] = {
        {kFixedMedia, 0, "Fixed hard disk media (Disk0)"},
        {kRemovableMedia, 1, "Removable Media (Disk1)"},
        {"Removable media other than floppy or tape", 9, "Removable Media (Disk9)"},
        {kDiskImageMedia, 3, "Disk Image (Disk3)"},
        {"External hard disk media", 2, "External hard disk media (Disk2)"},
        {"removable media other than floppy", 4, "removable media other than floppy (Disk4)"},
    };
    for (const auto& c : cases) {
        DiskDescriptor disk;
        disk.MediaType = c.mediaType;
        disk.Index = c.index;
        const std::string label = diskLabel(disk);
        EXPECT_EQ(label, c.label);
        // The window takes the disk number from the next-to-last character.
        EXPECT_EQ(label[label.size() - 2], static_cast<char>('0' + c.index));
    }
}

// Case one, worked through: 1953525168 sectors over 255 × 63 = 16065 gives 121601 cylinders, with
// the remainder dropped. Then 121601 × 16065 × 512 bytes over 1 MiB gives 953867 MB, so capacity
// comes from the geometry rather than the raw size. With 4096-byte sectors, the cylinders come
// from 976754646 logical sectors (60800), while TotalSectors is the byte size over 512.
// sliderMaximum is TotalSectors capped at 2147483647.
TEST(DescribeDisk, DerivesTheGeometryCapacityAndSliderMaximum) {
    const struct {
        const char* what;
        std::uint64_t sizeInBytes;
        std::uint32_t logicalSectorSize;
        // Empty means the kernel gave no geometry, and 255 heads × 63 sectors per track are
        // expected instead.
        std::optional<std::uint32_t> heads;
        std::optional<std::uint32_t> sectorsPerTrack;
        std::uint64_t cylinders;
        std::uint32_t expectHeads;
        std::uint32_t expectSectorsPerTrack;
        // The card-reader case reports a logical sector size of 0, yet 512 is expected here. Its
        // zero byte size gives zero cylinders, sectors, capacity and slider maximum.
        std::uint32_t bytesPerSector;
        std::uint64_t totalSectors;
        const char* capacity;
        std::int32_t sliderMaximum;
    } cases[] = {
        {"1 TB disk, no kernel geometry",
         1953525168ULL * 512,
         512,
         {},
         {},
         121601,
         255,
         63,
         512,
         1953525168,
         "953867 MB",
         1953525168},
        {"2 TiB: the slider saturates, the sector count does not",
         4294967296ULL * 512,
         512,
         {},
         {},
         267349,
         255,
         63,
         512,
         4294967296,
         "2097149 MB",
         2147483647},
        {"16 GB card with the kernel's 64 x 32", 31116288ULL * 512, 512, 64, 32, 15193, 64, 32, 512,
         31116288, "15193 MB", 31116288},
        {"4 TB with 4096-byte sectors",
         4000787030016,
         4096,
         {},
         {},
         60800,
         255,
         63,
         4096,
         7814037168,
         "3815437 MB",
         2147483647},
        {"card reader without a card", 0, 0, {}, {}, 0, 255, 63, 512, 0, "0 MB", 0},
    };
    for (const auto& c : cases) {
        BlockDeviceFacts facts;
        facts.sizeInBytes = c.sizeInBytes;
        facts.logicalSectorSize = c.logicalSectorSize;
        facts.heads = c.heads;
        facts.sectorsPerTrack = c.sectorsPerTrack;
        const DiskDescriptor disk = describeDisk(facts, 0);
        EXPECT_EQ(disk.TotalCylinders, c.cylinders) << c.what;
        EXPECT_EQ(disk.TotalHeads, c.expectHeads) << c.what;
        EXPECT_EQ(disk.SectorsPerTrack, c.expectSectorsPerTrack) << c.what;
        EXPECT_EQ(disk.BytesPerSector, c.bytesPerSector) << c.what;
        EXPECT_EQ(disk.TotalSectors, c.totalSectors) << c.what;
        EXPECT_EQ(capacityText(disk), c.capacity) << c.what;
        EXPECT_EQ(sliderMaximum(disk), c.sliderMaximum) << c.what;
    }
}

// The model is the trimmed vendor and model joined by a space, though in these cases the "ATA"
// vendor and the hex vendor of the virtio disk leave no trace. With no model, the driver name
// stands in. The interface follows the hardware named in the sysfs path, or the bus when the path
// has no such hint. The removable flag picks the media type.
TEST(DescribeDisk, NamesTheModelMediaAndInterface) {
    const struct {
        std::string sysfsPath;
        std::string vendor;
        std::string model;
        std::string driver;
        std::string bus;
        bool removable;
        const char* expectModel;
        const char* expectMedia;
        const char* expectInterface;
    } cases[] = {
        {"/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "ATA     ",
         "Samsung SSD 860 ", "sd", "", false, "Samsung SSD 860", kFixedMedia, "ATA"},
        {"/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
         "Generic-", "SD/MMC", "sd", "", true, "Generic- SD/MMC", kRemovableMedia, "USB"},
        {"/devices/pci0000:00/0000:00:02.0/virtio1/block/vda", "0x1af4", "", "virtio_blk", "",
         false, "virtio_blk", kFixedMedia, "VirtIO"},
        {"/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", "", "WDC PC SN730", "",
         "nvme", false, "WDC PC SN730", kFixedMedia, "NVMe"},
        {"/devices/platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "", "SD32G", "mmcblk", "",
         true, "SD32G", kRemovableMedia, "SD/MMC"},
        {"/devices/platform/host0/target0:0:0/0:0:0:0/block/sdc", "", "", "", "usb", false, "",
         kFixedMedia, "USB"},
    };
    for (const auto& c : cases) {
        BlockDeviceFacts facts;
        facts.sysfsPath = c.sysfsPath;
        facts.vendor = c.vendor;
        facts.model = c.model;
        facts.driver = c.driver;
        facts.bus = c.bus;
        facts.removable = c.removable;
        const DiskDescriptor disk = describeDisk(facts, 1);
        EXPECT_EQ(disk.Model, c.expectModel) << c.sysfsPath;
        EXPECT_EQ(disk.MediaType, c.expectMedia) << c.sysfsPath;
        EXPECT_EQ(disk.InterfaceType, c.expectInterface) << c.sysfsPath;
    }

    // An image file is labelled as a disk image with the "File" interface. Its device path becomes
    // DeviceID, as it has no sysfs path.
    BlockDeviceFacts image;
    image.image = true;
    image.devicePath = "/tmp/card.img";
    image.model = "card.img";
    const DiskDescriptor disk = describeDisk(image, 4);
    EXPECT_EQ(diskLabel(disk), "Disk Image (Disk4)");
    EXPECT_EQ(disk.InterfaceType, "File");
    EXPECT_EQ(disk.DeviceID, "/tmp/card.img");
}

// The rows come in a fixed numbered order. The PNP Device ID row shows the sysfs path, the
// Physical Device ID row shows the device path, and the capacity and geometry rows are the same
// derived numbers as in the geometry test's first case.
TEST(DetailRows, AreTheFourteenRowsInOrder) {
    BlockDeviceFacts facts;
    facts.devicePath = "/dev/sda";
    facts.sysfsPath = "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
    facts.sizeInBytes = 1953525168ULL * 512;
    facts.logicalSectorSize = 512;
    facts.vendor = "ATA";
    facts.model = "Samsung SSD 860";
    facts.revision = "RVT04B6Q";
    facts.serial = "S3Z9NB0K123456A";
    facts.hostName = "workstation";
    const std::vector<DetailRow> expected{
        {"1. Model :", "Samsung SSD 860"},
        {"2. MediaType :", "Fixed hard disk media"},
        {"3. Interface Type :", "ATA"},
        {"4. Capacity(size) :", "953867 MB"},
        {"5. Cylinders :", "121601"},
        {"6. Heads :", "255"},
        {"7. Sectors :", "1953525168"},
        {"8. Bytes per Sector :", "512"},
        {"9. Sector per Track :", "63"},
        {"10. Firmware Revision ID :", "RVT04B6Q"},
        {"11. PNP Device ID :", facts.sysfsPath},
        {"12. Serial Number :", "S3Z9NB0K123456A"},
        {"13. System Name :", "workstation"},
        {"14. Physical Device ID :", "/dev/sda"},
    };
    // The whole vector is compared at once, so a single row out of place or with changed label
    // text fails it.
    EXPECT_EQ(detailRows(describeDisk(facts, 0)), expected);
}

}  // namespace
}  // namespace qvx
