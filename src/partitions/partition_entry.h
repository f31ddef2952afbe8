// One partition as the rest of the program sees it: where it lies, which file system it holds
// and the label the partition tree shows for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// Only these three are listed; every later step (validation, the file-system readers) picks
// its reader by this value.
enum class PartitionFileSystem { Fat16, Fat32, Ntfs };

// "FAT16", "FAT32" or "NTFS": the name in labels and everywhere the user sees it.
std::string_view fileSystemName(PartitionFileSystem fileSystem);

// Where a partition came from. The search rules are listed in the order they win when one
// sector is a candidate of several rules.
enum class PartitionOrigin {
    PrimaryEntry,   // an entry of the master boot record
    LogicalEntry,   // an entry of an extended boot record
    CylinderHead1,  // search: the first sector of head 1 of a cylinder
    CylinderHead0,  // search: the first sector of a cylinder (from cylinder 1 on)
    MiBAligned,     // search: a multiple of 2048 sectors (1 MiB)
    TrackStart,     // deep search: the first sector of a track
    WholeDisk,      // sector 0 is itself a boot sector: the whole disk is one volume
};

// A short English phrase for listings ("primary entry", "head 1 of a cylinder", ...).
std::string_view originName(PartitionOrigin origin);

struct PartitionEntry {
    std::string label;  // "Partition - 2 ( FAT32 )"
    PartitionFileSystem fileSystem = PartitionFileSystem::Fat16;
    std::uint64_t startSector = 0;  // absolute sector of the partition's boot sector
    std::uint64_t endSector = 0;    // the first sector after the partition
    PartitionOrigin origin = PartitionOrigin::PrimaryEntry;
    // The table entry reaches past the disk's last sector: a damaged entry (or an image cut
    // short). Listed, since its start may still hold a volume, but never as a sound partition.
    bool endsPastDisk = false;

    std::uint64_t sectorCount() const { return endSector - startSector; }
};

// "Partition - " n " ( " name " )", n counting from 1.
std::string partitionLabel(std::size_t number, PartitionFileSystem fileSystem);

// start + count without wrapping: a damaged count must not turn into an end before the start.
constexpr std::uint64_t saturatingEnd(std::uint64_t start, std::uint64_t count) {
    return count > UINT64_MAX - start ? UINT64_MAX : start + count;
}

}  // namespace qvx
