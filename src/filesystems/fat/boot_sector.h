// The FAT16 / FAT32 boot sector: the fields the readers use, and whether they are sane enough
// to build a volume on. Pure: bytes in, verdict out.
#pragma once

#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "filesystems/boot_sector_reading.h"
#include "filesystems/volume_parameters.h"

namespace qvx::fat {

using qvx::BootSectorVerdict;

struct BootSectorFields {
    PartitionFileSystem fileSystem = PartitionFileSystem::Fat16;
    std::uint16_t bytesPerSector = 0;
    std::uint8_t sectorsPerCluster = 0;
    std::uint16_t reservedSectors = 0;
    std::uint8_t fatCount = 0;
    std::uint16_t rootEntryCount = 0;
    std::uint8_t media = 0;
    std::uint32_t sectorsPerFat = 0;
    std::uint32_t totalSectors = 0;  // the 16-bit field, or the 32-bit one when that is 0
    std::uint32_t rootCluster = 0;   // FAT32 only

    std::uint32_t rootSectors() const { return (std::uint32_t{rootEntryCount} * 32 + 511) / 512; }
    // Sectors from the boot sector to the first data cluster.
    std::uint64_t dataOffset() const {
        return std::uint64_t{reservedSectors} + std::uint64_t{fatCount} * sectorsPerFat +
               rootSectors();
    }
};

// Foreign: no 0x55 0xAA at 510.
using ParsedBootSector = BootSectorReading<BootSectorFields>;

// Reads `sector` as a boot sector of `fileSystem` (FAT16 or FAT32). `availableSectors` is how
// many sectors the volume may span from its boot sector (partition or disk end); the volume
// must fit in it.
ParsedBootSector parseBootSector(ByteSpan sector, PartitionFileSystem fileSystem,
                                 std::uint64_t availableSectors);

// What a sector found anywhere on the disk says it is: "32" at 85 a FAT32 boot sector, else
// "16" at 57 a FAT16 one (both need 0x55 0xAA at 510). Nothing for other sectors.
std::optional<PartitionFileSystem> bootSectorKind(ByteSpan sector);

// The volume a sane boot sector at `firstSector` describes. Its cluster count is what both the
// data area and the FAT can hold.
VolumeParameters volumeFromBootSector(const BootSectorFields& fields, std::uint64_t firstSector,
                                      ParametersOrigin origin);

// True when a FAT's first sector begins with the media byte (the FAT's entry 0).
bool fatBeginsWithMedia(ByteSpan fatSector, std::uint8_t media);

// Largest cluster number + 1 that `sectorsPerFat` sectors of FAT can describe.
std::uint64_t fatCapacity(PartitionFileSystem fileSystem, std::uint64_t sectorsPerFat);

}  // namespace qvx::fat
