/*
 * Keeps a fixed table of ten device paths indexed by disk number, under one mutex so the list can
 * refill it while readers look numbers up. Numbers of 10 and above are dropped on write and read
 * back as empty.
 */
#include "disk/physical_drive_names.h"

#include <utility>

#include "disk/disk_descriptor.h"

namespace qvx {

void PhysicalDriveNames::assign(std::span<const DiskDescriptor> disks) {
    std::lock_guard lock(mutex_);
    // Slots of disks absent from this list end empty, and a later disk with the same Index
    // overwrites an earlier one.
    slots_ = {};
    for (const DiskDescriptor& disk : disks) {
        if (disk.Index < kMaxDisks) {
            slots_[disk.Index] = disk.DeviceID;
        }
    }
}

void PhysicalDriveNames::set(std::size_t diskNumber, std::string devicePath) {
    std::lock_guard lock(mutex_);
    if (diskNumber < kMaxDisks) {
        slots_[diskNumber] = std::move(devicePath);
    }
}

std::string PhysicalDriveNames::at(std::size_t diskNumber) const {
    std::lock_guard lock(mutex_);
    return diskNumber < kMaxDisks ? slots_[diskNumber] : std::string{};
}

std::optional<std::size_t> PhysicalDriveNames::numberOf(const std::string& devicePath) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < kMaxDisks; ++i) {
        // Free slots are skipped, so an empty path never matches; a path held in two slots gives
        // the lower number.
        if (!slots_[i].empty() && slots_[i] == devicePath) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace qvx
