// The disk list of the disk page and `qvx disks`: the machine's physical disks, then the disk
// images the user added, each under a disk number of its own (0..9), sorted by label.
#pragma once

#include <string>
#include <vector>

#include "core/error.h"
#include "disk/disk_descriptor.h"
#include "disk/disk_scan.h"

namespace qvx {

struct DiskListRequest {
    DiskScanOptions scan;
    std::vector<std::string> images;  // image files (or devices) to list as disks of their own
};

// Physical disks take the numbers from 0 in kernel-name order, images the numbers after them.
// Disks beyond the tenth number are left out; an image that finds no free number, or that
// cannot be opened, fails the whole request with a message that names it.
Result<std::vector<DiskDescriptor>> listDisks(const DiskListRequest& request);

// The machine's own list, with udev's properties where udev is there.
Result<std::vector<DiskDescriptor>> listSystemDisks(const std::vector<std::string>& images = {});

// Looks up a disk by number in a list.
const DiskDescriptor* findDisk(const std::vector<DiskDescriptor>& disks, std::size_t diskNumber);

}  // namespace qvx
