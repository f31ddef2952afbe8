/*
 * Runs listDisks against a made-up machine. FakeSysfs builds a sysfs tree of attribute files and
 * symlinks in a temporary folder, FakeUdev answers property lookups by kernel name, and the
 * fixture's SetUp points the request's scan settings at both. The tests check which block devices
 * become disks, and how disk numbers follow kernel-name order while the list is sorted by label.
 * They also check which fields come from sysfs and which from udev, how image files take the next
 * numbers, and the errors raised when an image or sysfs cannot be used.
 */
#include "disk/disk_list.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "disk/physical_drive_names.h"
#include "fixtures/disk_image.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;
using Attributes = std::map<std::string, std::string>;

// A sysfs tree laid out as the kernel lays it out: /sys/block/NAME links to the disk's folder
// under /sys/devices, whose "device" link leads to the hardware it hangs on.
class FakeSysfs {
  public:
    fs::path root() const { return dir_ / "sys"; }
    // Device nodes would live here. The folder exists only once a test creates it, so elsewhere no
    // disk opens and sizes come from sysfs.
    fs::path dev() const { return dir_ / "dev"; }

    // A disk on hardware at devices/<hardware>.
    void addDisk(const std::string& name, const std::string& hardware, const Attributes& block,
                 const Attributes& device = {}, const std::string& driver = {}) {
        // The disk's folder sits at block/<name> under the hardware's folder, nested as the kernel
        // nests it.
        const fs::path hardwareDir = root() / "devices" / hardware;
        const fs::path diskDir = addBlockEntry(name, hardware + "/block/" + name, block);
        // From devices/<hardware>/block/<name>, "../.." climbs back to the hardware folder, which
        // is where the device attributes are written next.
        fs::create_directory_symlink("../..", diskDir / "device");
        write(hardwareDir, device);
        // Disks given no driver name get no driver link at all.
        if (!driver.empty()) {
            fs::create_directories(root() / "bus/drivers" / driver);
            fs::create_directory_symlink(root() / "bus/drivers" / driver, hardwareDir / "driver");
        }
    }

    // A device that no hardware backs (loop, zram, device-mapper).
    void addVirtual(const std::string& name) {
        // No device link is made here, unlike addDisk. The image test's count of six disks, four
        // physical plus two images, shows that these names stay out of the list.
        addBlockEntry(name, "virtual/block/" + name, {{"size", "2048"}});
    }

  private:
    fs::path addBlockEntry(const std::string& name, const std::string& underDevices,
                           const Attributes& attributes) {
        const fs::path diskDir = root() / "devices" / underDevices;
        fs::create_directories(diskDir);
        fs::create_directories(root() / "block");
        // The link target is relative to the block folder, so "../devices/..." reaches the disk
        // folder from root()/block.
        fs::create_directory_symlink("../devices/" + underDevices, root() / "block" / name);
        write(diskDir, attributes);
        return diskDir;
    }

    static void write(const fs::path& folder, const Attributes& attributes) {
        for (const auto& [file, value] : attributes) {
            // Nested names such as queue/logical_block_size need their folder created first.
            fs::create_directories((folder / file).parent_path());
            // Each value ends in a newline, as kernel attribute files do, so the list has to trim
            // it; the expected fields carry no newline.
            std::ofstream(folder / file) << value << "\n";
        }
    }

    test::TempDir dir_;
};

class FakeUdev final : public DeviceProperties {
  public:
    std::map<std::string, PropertyMap> devices;
    // An unknown kernel name gets an empty map, as does every disk here except sda.
    PropertyMap of(const std::string& kernelName) const override {
        const auto found = devices.find(kernelName);
        return found != devices.end() ? found->second : PropertyMap{};
    }
};

// A machine with an ATA disk, a USB card reader, an NVMe disk, an SD card, and the devices
// the list leaves out.
class DiskListOnAFakeMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        sysfs.addDisk(
            "sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0",
            {{"size", "1953525168"}, {"removable", "0"}, {"queue/logical_block_size", "512"}},
            {{"vendor", "ATA     "}, {"model", "Samsung SSD 860 "}, {"rev", "RVT04B6Q"}}, "sd");
        sysfs.addDisk(
            "sdb", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0",
            {{"size", "31116288"}, {"removable", "1"}, {"queue/logical_block_size", "512"}},
            {{"vendor", "Generic-"}, {"model", "SD/MMC          "}, {"rev", "1.00"}}, "sd");
        // The NVMe serial is padded with spaces on both sides; the fields test expects it trimmed.
        sysfs.addDisk("nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
                      {{"size", "1000215216"}, {"removable", "0"}},
                      {{"model", "WDC PC SN730"},
                       {"firmware_rev", "11170101"},
                       {"serial", "  19434A800123  "}});
        // mmcblk0's sysfs removable flag is 0, yet the sort test expects it labelled Removable
        // Media.
        sysfs.addDisk("mmcblk0", "platform/soc/mmc_host/mmc0/mmc0:aaaa",
                      {{"size", "62333952"}, {"removable", "0"}},
                      {{"name", "SD64G"}, {"type", "SD"}, {"fwrev", "0x0"}, {"serial", "0x1234"}},
                      "mmcblk");
        // The virtual devices, the optical drive sr0, mmcblk0boot0 and the hidden nvme0c0n1 are
        // all expected to be left out, so four disks remain.
        sysfs.addVirtual("loop0");
        sysfs.addVirtual("zram0");
        sysfs.addVirtual("ram0");
        sysfs.addVirtual("dm-0");
        sysfs.addVirtual("md127");
        sysfs.addDisk("sr0", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0",
                      {{"size", "2097151"}}, {{"model", "DVD-RW"}});
        sysfs.addDisk("mmcblk0boot0", "platform/soc/mmc_host/mmc1/mmc1:0001", {{"size", "8192"}});
        sysfs.addDisk("nvme0c0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
                      {{"size", "1000215216"}, {"hidden", "1"}});
        // Only sda has udev properties, and its serial comes from here. sdb, with neither udev
        // properties nor a serial attribute, ends up with an empty serial.
        udev.devices["sda"] = {{"ID_SERIAL_SHORT", "S3Z9NB0K123456A"}, {"ID_BUS", "ata"}};

        request.scan.sysfsRoot = sysfs.root();
        request.scan.deviceRoot = sysfs.dev();
        request.scan.properties = &udev;
        request.scan.hostName = "workstation";
    }

    // A failed listing is recorded as a test failure and yields an empty list, so the test carries
    // on and fails on its own checks rather than dereferencing an error.
    std::vector<DiskDescriptor> list() {
        auto disks = listDisks(request);
        if (!disks) {
            ADD_FAILURE() << disks.error().message;
            return {};
        }
        return *disks;
    }

    FakeSysfs sysfs;
    FakeUdev udev;
    DiskListRequest request;
    // Image files for the image tests, kept apart from the sysfs tree.
    test::TempDir images;
};

// Disk numbers follow kernel names: mmcblk0 is 0, nvme0n1 is 1, sda is 2 and sdb is 3. The list is
// sorted by label text, so both fixed disks come before both removable ones, and mmcblk0, Disk0,
// lands third. DeviceID is the name under the dev folder even though no node exists there.
TEST_F(DiskListOnAFakeMachine, ListsThePhysicalDisksSortedByLabel) {
    std::vector<std::string> labels;
    std::vector<std::string> devices;
    for (const DiskDescriptor& disk : list()) {
        labels.push_back(diskLabel(disk));
        devices.push_back(disk.DeviceID);
    }
    // Numbered in kernel-name order: mmcblk0, nvme0n1, sda, sdb.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Fixed hard disk media (Disk1)",
                          "Fixed hard disk media (Disk2)",
                          "Removable Media (Disk0)",
                          "Removable Media (Disk3)",
                      }));
    const std::string dev = sysfs.dev().string();
    EXPECT_EQ(devices, (std::vector<std::string>{dev + "/nvme0n1", dev + "/sda", dev + "/mmcblk0",
                                                 dev + "/sdb"}));
}

// findDisk looks a disk up by its number, not its position: number 0 is mmcblk0, which sits third
// in the sorted list. BytesPerSector is 512 for every disk, including the NVMe and SD disks that
// have no logical_block_size attribute. PNPDeviceID is the disk folder path below the sysfs root,
// reached through the block link.
TEST_F(DiskListOnAFakeMachine, FillsEachFieldFromSysfsAndUdev) {
    const auto disks = list();
    const struct {
        std::size_t index;
        const char* model;
        const char* interfaceType;
        std::uint64_t totalSectors;
        const char* firmware;
        const char* serial;
        const char* pnpDeviceId;
    } cases[] = {
        {0, "SD64G", "SD/MMC", 62333952, "0x0", "0x1234",
         "/devices/platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0"},
        {1, "WDC PC SN730", "NVMe", 1000215216, "11170101", "19434A800123",
         "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/block/nvme0n1"},
        {2, "Samsung SSD 860", "ATA", 1953525168, "RVT04B6Q", "S3Z9NB0K123456A",
         "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"},
        {3, "Generic- SD/MMC", "USB", 31116288, "1.00", "",
         "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"},
    };
    for (const auto& c : cases) {
        const DiskDescriptor* disk = findDisk(disks, c.index);
        ASSERT_NE(disk, nullptr) << c.index;
        EXPECT_EQ(disk->Model, c.model) << c.index;
        EXPECT_EQ(disk->InterfaceType, c.interfaceType) << c.index;
        EXPECT_EQ(disk->TotalSectors, c.totalSectors) << c.index;
        EXPECT_EQ(disk->BytesPerSector, 512U) << c.index;
        EXPECT_EQ(disk->FirmwareRevision, c.firmware) << c.index;
        EXPECT_EQ(disk->SerialNumber, c.serial) << c.index;
        EXPECT_EQ(disk->PNPDeviceID, c.pnpDeviceId) << c.index;
        EXPECT_EQ(disk->SystemName, "workstation") << c.index;
    }
}

TEST_F(DiskListOnAFakeMachine, TakesTheSizeFromTheDeviceWhereItOpens) {
    fs::create_directories(sysfs.dev());
    // Only sdb gets a node that opens, so the 2048 sectors of this file replace the 31116288 that
    // sysfs reports for it.
    test::makeImage(sysfs.dev() / "sdb", 2048 * 512);  // the card in the reader, 1 MiB
    const auto disks = list();
    const DiskDescriptor* reader = findDisk(disks, 3);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->TotalSectors, 2048U);
}

// The two images take numbers 4 and 5, after the four disks. "Disk Image" sorts before the other
// labels, so the images head the list, and each image's model is its file name.
TEST_F(DiskListOnAFakeMachine, ImagesJoinAsDisksOfTheirOwn) {
    request.images = {test::makeImage(images / "card.img", 4096 * 512).string(),
                      test::makeImage(images / "stick.img", 100 * 512).string()};
    const auto disks = list();
    ASSERT_EQ(disks.size(), 6U);
    EXPECT_EQ(diskLabel(disks[0]), "Disk Image (Disk4)");
    EXPECT_EQ(disks[0].DeviceID, request.images[0]);
    EXPECT_EQ(disks[0].TotalSectors, 4096U);
    EXPECT_EQ(disks[0].Model, "card.img");
    EXPECT_EQ(diskLabel(disks[1]), "Disk Image (Disk5)");

    // PhysicalDriveNames maps disk numbers to DeviceIDs and back; number 6 is unassigned and gives
    // an empty string.
    PhysicalDriveNames names;
    names.assign(disks);
    EXPECT_EQ(names.at(5), request.images[1]);
    EXPECT_EQ(names.at(2), (sysfs.dev() / "sda").string());
    EXPECT_EQ(names.numberOf(request.images[0]), 4U);
    EXPECT_EQ(names.at(6), "");
}

// Four disks plus six images fill numbers 0 to 9, so the seventh image, image6, gets no number and
// the whole listing fails with a message naming it. A missing image also fails the whole listing,
// with NotFound and its path in the message.
TEST_F(DiskListOnAFakeMachine, AnImageBeyondTheTenthNumberOrMissingIsRefusedByName) {
    for (int i = 0; i < 7; ++i) {
        request.images.push_back(
            test::makeImage(images / ("image" + std::to_string(i)), 512).string());
    }
    auto full = listDisks(request);
    ASSERT_FALSE(full);
    EXPECT_NE(full.error().message.find("image6: no free disk number"), std::string::npos);

    request.images = {(images / "missing.img").string()};
    auto missing = listDisks(request);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
    EXPECT_NE(missing.error().message.find("missing.img"), std::string::npos);
}

// With no block folder under the sysfs root, the listing fails with a message that gives that path
// and says no disks can be listed.
TEST(DiskList, AnUnreadableSysfsGivesNoDisksAndAMessage) {
    test::TempDir dir;
    DiskListRequest request;
    request.scan.sysfsRoot = dir / "nothing-here";
    const auto disks = listDisks(request);
    ASSERT_FALSE(disks);
    EXPECT_NE(disks.error().message.find("nothing-here/block"), std::string::npos);
    EXPECT_NE(disks.error().message.find("no disks can be listed"), std::string::npos);
}

}  // namespace
}  // namespace qvx
