// Where found pictures may be saved: never on the disk being searched.
//
// Writing to the searched device could overwrite the very sectors that hold the pictures not
// yet recovered. A folder is refused when the file system it lives on sits on the source
// device, on one of its partitions, or on a device stacked on them (LVM, dm-crypt, RAID: the
// kernel's "holders"). An image file is protected the same way through the loop devices that
// serve it. File systems that report a device number of their own (btrfs) are traced to the
// device they were mounted from.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>

#include "core/error.h"
#include "core/output_folder.h"

namespace qvx {

// Where the system describes its devices and mounts; tests point these at fakes.
struct SystemFiles {
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
};

// The devices whose writes would land on `device`: itself, its partitions, and the devices
// held on top of any of them, read from sysfs under `sysRoot` (bounded walk).
std::set<dev_t> devicesWritingTo(dev_t device, const std::filesystem::path& sysRoot = "/sys");

// The loop devices whose backing file is `image` (same file system and inode).
std::set<dev_t> loopDevicesServing(const std::filesystem::path& image,
                                   const std::filesystem::path& sysRoot = "/sys");

// The devices that hold the file system whose files report `fileSystem` as their device: the
// number itself and, when a mount of it names a block device as its source, that device.
std::set<dev_t> devicesHolding(dev_t fileSystem,
                               const std::filesystem::path& mountInfo = "/proc/self/mountinfo");

// Success when pictures found on `source` (a block device or an image file) may be written
// into `folder` (which need not exist yet: the nearest existing folder above it counts);
// otherwise an Error that says why, in words for the user.
Status checkSaveDestination(const std::filesystem::path& source,
                            const std::filesystem::path& folder, const SystemFiles& system = {});

// The same for a folder already opened to be written into: what is checked is the folder the
// writer holds (fstat of its descriptor), not whatever its path leads to by then.
Status checkSaveDestination(const std::filesystem::path& source, const OutputFolder& folder,
                            const SystemFiles& system = {});

}  // namespace qvx
