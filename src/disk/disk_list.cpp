/*
 * Builds the disk list. Physical disks are scanned and described with their position as the disk
 * number, image files follow with the next numbers, and then the whole list is stable-sorted by
 * label. Numbers are given before sorting, so a disk keeps its Index while its place in the list
 * changes. For that reason findDisk looks disks up by Index, not by position.
 */
#include "disk/disk_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "disk/physical_drive_names.h"
#include "disk/sector_reader.h"

namespace qvx {

namespace fs = std::filesystem;

namespace {

Result<BlockDeviceFacts> imageFacts(const std::string& image, const DeviceOpener& opener,
                                    const std::string& hostName) {
    std::error_code error;
    const fs::path path = fs::absolute(image, error);
    BlockDeviceFacts facts;
    facts.image = true;
    // If absolute() fails, the path is used as given. lexically_normal drops "." and ".." parts
    // without touching the file system.
    facts.devicePath = error ? image : path.lexically_normal().string();
    facts.model = fs::path(image).filename().string();
    facts.hostName = hostName;
    // Opening the image shows it can be read and gives its size. A failure here fails the whole
    // listing.
    auto geometry = SectorReader::geometry(facts.devicePath, opener);
    if (!geometry) {
        return geometry.error();
    }
    facts.sizeInBytes = geometry->sizeInBytes;
    // Images get no heads or sectors per track, so describeDisk uses 255 and 63 for them.
    facts.logicalSectorSize = geometry->logicalSectorSize;
    return facts;
}

}  // namespace

Result<std::vector<DiskDescriptor>> listDisks(const DiskListRequest& request) {
    auto scanned = scanBlockDevices(request.scan);
    if (!scanned) {
        return scanned.error();
    }
    const DeviceOpener& opener =
        request.scan.opener ? *request.scan.opener : DeviceOpener::system();
    const std::string hostName =
        request.scan.hostName.empty() ? localHostName() : request.scan.hostName;

    std::vector<DiskDescriptor> disks;
    for (const BlockDeviceFacts& facts : *scanned) {
        // Physical disks past the tenth number are dropped without an error; only images report
        // one.
        if (disks.size() == kMaxDisks) {
            break;
        }
        disks.push_back(describeDisk(facts, disks.size()));
    }
    for (const std::string& image : request.images) {
        if (disks.size() == kMaxDisks) {
            return Error{ErrorCode::InvalidArgument,
                         fmt::format("{}: no free disk number (disks and images are numbered 0 "
                                     "to 9)",
                                     image),
                         {}};
        }
        auto facts = imageFacts(image, opener, hostName);
        if (!facts) {
            return facts.error();
        }
        disks.push_back(describeDisk(*facts, disks.size()));
    }
    // Labels compare as strings, so "Disk Image (Disk3)" < "Fixed hard disk media (Disk0)" <
    // "Removable Media (Disk1)". The stable sort keeps numbering order among equal labels.
    std::stable_sort(disks.begin(), disks.end(),
                     [](const DiskDescriptor& a, const DiskDescriptor& b) {
                         return diskLabel(a) < diskLabel(b);
                     });
    return disks;
}

Result<std::vector<DiskDescriptor>> listSystemDisks(const std::vector<std::string>& images) {
    // The udev object must outlive listDisks, because the request holds only its raw pointer. When
    // it is null, the scan uses sysfs alone.
    const auto udev = openUdevProperties();
    DiskListRequest request;
    request.scan.properties = udev.get();
    request.images = images;
    return listDisks(request);
}

const DiskDescriptor* findDisk(const std::vector<DiskDescriptor>& disks, std::size_t diskNumber) {
    const auto found = std::find_if(disks.begin(), disks.end(), [&](const DiskDescriptor& disk) {
        return disk.Index == diskNumber;
    });
    // The pointer points into `disks` and is valid only while that vector is unchanged.
    return found != disks.end() ? &*found : nullptr;
}

}  // namespace qvx
