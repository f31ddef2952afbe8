// The NTFS boot sector: where the MFT lies and how big clusters and records are.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "filesystems/boot_sector_reading.h"

namespace qvx::ntfs {

using qvx::BootSectorVerdict;

// Sizes are in bytes; sector numbers in the boot sector's own sector size.
struct BootSector {
    std::uint32_t bytesPerSector = 0;
    std::uint64_t clusterBytes = 0;
    std::uint64_t totalSectors = 0;
    std::uint64_t mftCluster = 0;
    std::uint64_t mftMirrorCluster = 0;
    std::uint32_t recordBytes = 0;
    std::uint32_t indexRecordBytes = 0;
    std::uint64_t serialNumber = 0;

    std::uint64_t volumeBytes() const { return totalSectors * bytesPerSector; }
    std::uint64_t clusterCount() const { return volumeBytes() / clusterBytes; }
};

// Foreign: no 55 AA, or no "NTFS    " name. Insane: an NTFS boot sector whose sizes cannot be
// right.
using BootSectorParse = BootSectorReading<BootSector>;

// Reads the first 512 bytes of a candidate boot sector.
BootSectorParse parseBootSector(ByteSpan sector);

// Clusters reach 2 MiB: 4096 sectors of 512 bytes.
inline constexpr std::uint64_t kLargestCluster = std::uint64_t{2} << 20;
// Index records above 64 KiB are not believed.
inline constexpr std::uint32_t kLargestIndexRecord = 0x10000;

}  // namespace qvx::ntfs
