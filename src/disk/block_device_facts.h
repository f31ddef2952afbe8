// What the machine tells about one disk or image, as found: sysfs attributes, udev
// properties, the device's own answers. describeDisk turns it into a DiskDescriptor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "disk/disk_descriptor.h"

namespace qvx {

struct BlockDeviceFacts {
    bool image = false;      // a disk image file rather than a block device
    std::string devicePath;  // /dev/sda, or the image's absolute path
    std::string sysfsPath;   // /devices/.../block/sda (empty for images)
    bool removable = false;  // sysfs "removable", or an SD card
    std::uint64_t sizeInBytes = 0;
    std::uint32_t logicalSectorSize = 0;  // 0 when unknown
    std::optional<std::uint32_t> heads;   // the kernel's CHS view, where it has one
    std::optional<std::uint32_t> sectorsPerTrack;
    std::string vendor;    // device/vendor
    std::string model;     // device/model (SCSI, NVMe) or device/name (SD/MMC)
    std::string revision;  // device/rev, firmware_rev or fwrev; else udev ID_REVISION
    std::string serial;    // udev ID_SERIAL_SHORT, else sysfs serial
    std::string driver;    // name of the driver bound to the device
    std::string bus;       // udev ID_BUS
    std::string hostName;
};

// Builds disk number `diskNumber`'s descriptor from what was found.
DiskDescriptor describeDisk(const BlockDeviceFacts& facts, std::size_t diskNumber);

// "USB", "ATA", "NVMe", ...: from udev's bus name, else from where the disk hangs in sysfs.
std::string interfaceTypeOf(const std::string& bus, const std::string& sysfsPath);

}  // namespace qvx
