/*
 * Derives the disk page's display values from a DiskDescriptor: its label, capacity, slider range
 * and detail rows.
 */
#include "disk/disk_descriptor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace qvx {

std::string diskLabel(const DiskDescriptor& disk) {
    // Any MediaType containing this text is shortened to "Removable Media"; every other type is
    // shown as it stands.
    const bool removable = disk.MediaType.find("Removable media other than") != std::string::npos;
    const std::string prefix = removable ? "Removable Media" : disk.MediaType;
    return fmt::format("{} (Disk{})", prefix, disk.Index);
}

// Capacity comes from CHS geometry, not TotalSectors, so it rounds down to whole cylinders. 1000
// cylinders x 512 x 63 x 255 = 8,225,280,000 bytes, which divided by 1,048,576 is 7844.24 and
// truncates to 7844.
std::int64_t capacityInMiB(const DiskDescriptor& disk) {
    // In double throughout: a 32-bit cylinders x bytes-per-sector product would overflow on
    // disks above about 32 TiB, and a double holds the whole product exactly for any disk.
    const double bytes =
        static_cast<double>(disk.TotalCylinders) * static_cast<double>(disk.BytesPerSector) *
        static_cast<double>(disk.SectorsPerTrack) * static_cast<double>(disk.TotalHeads);
    return static_cast<std::int64_t>(std::trunc(bytes / 1048576.0));
}

std::string capacityText(const DiskDescriptor& disk) {
    return fmt::format("{} MB", capacityInMiB(disk));
}

std::int32_t sliderMaximum(const DiskDescriptor& disk) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // The min is taken in 64 bits before the cast, so 4,294,967,296 sectors become 2,147,483,647
    // rather than wrapping.
    return static_cast<std::int32_t>(std::min(disk.TotalSectors, kMax));
}

std::vector<DetailRow> detailRows(const DiskDescriptor& disk) {
    return {
        {"1. Model :", disk.Model},
        {"2. MediaType :", disk.MediaType},
        {"3. Interface Type :", disk.InterfaceType},
        {"4. Capacity(size) :", capacityText(disk)},
        {"5. Cylinders :", fmt::format("{}", disk.TotalCylinders)},
        {"6. Heads :", fmt::format("{}", disk.TotalHeads)},
        {"7. Sectors :", fmt::format("{}", disk.TotalSectors)},
        {"8. Bytes per Sector :", fmt::format("{}", disk.BytesPerSector)},
        {"9. Sector per Track :", fmt::format("{}", disk.SectorsPerTrack)},
        {"10. Firmware Revision ID :", disk.FirmwareRevision},
        {"11. PNP Device ID :", disk.PNPDeviceID},
        {"12. Serial Number :", disk.SerialNumber},
        {"13. System Name :", disk.SystemName},
        {"14. Physical Device ID :", disk.DeviceID},
    };
}

}  // namespace qvx
