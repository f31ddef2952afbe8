#include "disk/block_device_facts.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/sector_source.h"
#include "core/trimmed.h"

namespace qvx {

namespace {

constexpr std::uint32_t kDefaultHeads = 255;
constexpr std::uint32_t kDefaultSectorsPerTrack = 63;

// The vendor adds nothing when it is the transport's placeholder ("ATA") or a bus id number
// (virtio's "0x1af4").
bool vendorWorthShowing(const std::string& vendor) {
    return !vendor.empty() && vendor != "ATA" && !vendor.starts_with("0x");
}

std::string modelText(const BlockDeviceFacts& facts) {
    const std::string vendor(trimmed(facts.vendor));
    const std::string model(trimmed(facts.model));
    if (model.empty()) {
        return std::string(trimmed(facts.driver));
    }
    return vendorWorthShowing(vendor) ? vendor + " " + model : model;
}

std::string mediaTypeText(const BlockDeviceFacts& facts) {
    if (facts.image) {
        return kDiskImageMedia;
    }
    return facts.removable ? kRemovableMedia : kFixedMedia;
}

}  // namespace

std::string interfaceTypeOf(const std::string& bus, const std::string& sysfsPath) {
    // Checked in this order: a USB card reader also hangs under a SCSI host.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kKinds{{
        {"usb", "USB"},
        {"ieee1394", "1394"},
        {"mmc", "SD/MMC"},
        {"nvme", "NVMe"},
        {"virtio", "VirtIO"},
        {"ata", "ATA"},
        {"scsi", "SCSI"},
    }};
    for (const auto& [key, name] : kKinds) {
        if (bus == key) {
            return std::string(name);
        }
    }
    for (const auto& [key, name] : kKinds) {
        // Appended rather than "/" + key, which GCC 12 at -O3 falsely warns of (-Wrestrict).
        if (sysfsPath.find(std::string("/").append(key)) != std::string::npos) {
            return std::string(name);
        }
    }
    if (sysfsPath.find("/host") != std::string::npos) {
        return "SCSI";
    }
    return "Unknown";
}

DiskDescriptor describeDisk(const BlockDeviceFacts& facts, std::size_t diskNumber) {
    // Field             Linux source
    // ----------------  -----------------------------------------------------------------
    // Index             the disk number: block devices in kernel-name order, then images
    // MediaType         sysfs "removable" = 1 or an SD card (device/type "SD") ->
    //                   "Removable media other than floppy", else "Fixed hard disk media";
    //                   an image file -> "Disk Image"
    // Model             device/vendor + device/model (device/name on SD/MMC); the vendor
    //                   is left out when it is "ATA" or a bus id; no model: the driver
    //                   name (virtio_blk); an image: its file name
    // InterfaceType     udev ID_BUS, else the bus the sysfs device path runs through;
    //                   an image: "File"
    // TotalCylinders    size / BytesPerSector / (TotalHeads x SectorsPerTrack)
    // TotalHeads        HDIO_GETGEO heads, else 255
    // TotalSectors      BLKGETSIZE64 (else sysfs "size" x 512) / 512, 64-bit
    // BytesPerSector    BLKSSZGET, else sysfs queue/logical_block_size, else 512
    // SectorsPerTrack   HDIO_GETGEO sectors, else 63
    // FirmwareRevision  device/rev (SCSI), device/firmware_rev (NVMe), device/fwrev
    //                   (SD/MMC), else udev ID_REVISION
    // PNPDeviceID       the sysfs device path (/devices/pci.../block/sda); an image: its
    //                   absolute path
    // SerialNumber      udev ID_SERIAL_SHORT, else sysfs serial, else device/serial
    // SystemName        the host name
    // DeviceID          the device node (/dev/sda); an image: its absolute path
    DiskDescriptor disk;
    disk.Index = diskNumber;
    disk.MediaType = mediaTypeText(facts);
    disk.Model = facts.image ? facts.model : modelText(facts);
    disk.InterfaceType = facts.image ? "File" : interfaceTypeOf(facts.bus, facts.sysfsPath);
    disk.TotalHeads = facts.heads.value_or(kDefaultHeads);
    disk.SectorsPerTrack = facts.sectorsPerTrack.value_or(kDefaultSectorsPerTrack);
    disk.BytesPerSector = facts.logicalSectorSize != 0 ? facts.logicalSectorSize : kSectorSize;
    disk.TotalSectors = facts.sizeInBytes / kSectorSize;
    const std::uint64_t sectorsPerCylinder =
        std::uint64_t{disk.TotalHeads} * std::uint64_t{disk.SectorsPerTrack};
    disk.TotalCylinders =
        sectorsPerCylinder != 0 ? facts.sizeInBytes / disk.BytesPerSector / sectorsPerCylinder : 0;
    disk.FirmwareRevision = trimmed(facts.revision);
    disk.PNPDeviceID = facts.image ? facts.devicePath : facts.sysfsPath;
    disk.SerialNumber = trimmed(facts.serial);
    disk.SystemName = facts.hostName;
    disk.DeviceID = facts.devicePath;
    return disk;
}

}  // namespace qvx
