// Finds the physical disks of the machine under /sys/block and gathers what sysfs, udev and the
// device itself say about each. The roots are parameters so tests run on a tree of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "disk/block_device_facts.h"
#include "disk/device_opener.h"
#include "disk/device_properties.h"

namespace qvx {

struct DiskScanOptions {
    std::filesystem::path sysfsRoot = "/sys";
    std::filesystem::path deviceRoot = "/dev";
    const DeviceProperties* properties = nullptr;  // null: sysfs alone
    const DeviceOpener* opener = nullptr;          // null: the system's
    std::string hostName;                          // empty: this machine's
};

// The physical disks, in kernel-name order. Fails only when sysfsRoot/block cannot be read;
// an attribute that is missing leaves its fact empty.
Result<std::vector<BlockDeviceFacts>> scanBlockDevices(const DiskScanOptions& options);

// Whether /sys/block entry `name` is a disk the list offers. Virtual devices are left out:
// loop, ram, zram (their data is elsewhere or in memory), device-mapper and md arrays (they
// are views of disks that are listed themselves; searching the disk below finds the same
// data and more), optical drives and floppies (the floppy has a road of its own), eMMC boot
// areas and hidden multipath paths. What remains is what a device is bound to.
bool isPhysicalDisk(const std::filesystem::path& blockDirectory, const std::string& name);

// This machine's host name.
std::string localHostName();

}  // namespace qvx
