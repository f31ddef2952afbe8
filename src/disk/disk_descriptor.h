// One disk of the disk list, with the values the disk page shows: its tree label, capacity and
// the fourteen detail rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvx {

// Field names follow the disk inventory's property names, which the rest of the program uses.
struct DiskDescriptor {
    std::size_t Index = 0;  // disk number, 0..9: names the disk ("Disk" + number)
    std::string MediaType;
    std::string Model;
    std::string InterfaceType;
    std::uint64_t TotalCylinders = 0;
    std::uint32_t TotalHeads = 0;
    std::uint64_t TotalSectors = 0;  // 512-byte sectors the sector reader can address
    std::uint32_t BytesPerSector = 0;
    std::uint32_t SectorsPerTrack = 0;
    std::string FirmwareRevision;
    std::string PNPDeviceID;
    std::string SerialNumber;
    std::string SystemName;
    std::string DeviceID;  // the device path (or image path) the sector reader opens

    bool operator==(const DiskDescriptor&) const = default;
};

// Media types as the disk list writes them; the label rule keys on the removable one.
inline constexpr const char* kFixedMedia = "Fixed hard disk media";
inline constexpr const char* kRemovableMedia = "Removable media other than floppy";
inline constexpr const char* kDiskImageMedia = "Disk Image";

// "Removable Media (Disk1)", "Fixed hard disk media (Disk0)", "Disk Image (Disk3)": the label
// always ends in the disk digit and a closing parenthesis.
std::string diskLabel(const DiskDescriptor& disk);

// Cylinders x bytes per sector x sectors per track x heads, in whole MiB.
std::int64_t capacityInMiB(const DiskDescriptor& disk);
std::string capacityText(const DiskDescriptor& disk);  // "%ld MB"

// TotalSectors for the range slider, which holds 32-bit values: saturates at 2,147,483,647.
std::int32_t sliderMaximum(const DiskDescriptor& disk);

struct DetailRow {
    std::string label;
    std::string value;
    bool operator==(const DetailRow&) const = default;
};

// The fourteen rows of the details list, in order ("1. Model :" ... "14. Physical Device ID :").
std::vector<DetailRow> detailRows(const DiskDescriptor& disk);

}  // namespace qvx
