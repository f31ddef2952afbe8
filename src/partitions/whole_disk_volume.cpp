/*
 * Accepts sector 0 as a whole-disk volume only when it is recognised, passes the NTFS field checks
 * or the FAT boot-sector parse, and keeps a nonzero length after clipping to the disk size.
 */
#include "partitions/whole_disk_volume.h"

#include <algorithm>

#include "filesystems/fat/boot_sector.h"

namespace qvx {

namespace {

bool isClusterSize(std::uint32_t value) {
    // Clearing the lowest set bit leaves 0 only for a power of two: 64 passes and 96 does not; 0
    // is rejected on its own.
    return value != 0 && value <= 128 && (value & (value - 1)) == 0;
}

// The NTFS fields a volume cannot do without: 512-byte sectors, a cluster size, an MFT.
bool saneNtfs(ByteSpan sector) {
    return le16(sector, 11) == 512 && isClusterSize(u8(sector, 13)) && le64(sector, 40) != 0 &&
           le64(sector, 48) != 0;
}

}  // namespace

std::optional<RecognisedBootSector> wholeDiskVolume(ByteSpan sectorZero,
                                                    std::uint64_t diskSectors) {
    auto volume = recogniseBootSector(sectorZero);
    if (!volume) {
        return std::nullopt;
    }
    if (volume->fileSystem == PartitionFileSystem::Ntfs) {
        if (!saneNtfs(sectorZero)) {
            return std::nullopt;
        }
    } else if (fat::parseBootSector(sectorZero, volume->fileSystem, 0).verdict !=
               fat::BootSectorVerdict::Valid) {
        return std::nullopt;
    }
    if (diskSectors != 0) {
        // A disk size of 0 means unknown, and the boot sector's own count is kept.
        volume->sectorCount = std::min(volume->sectorCount, diskSectors);
    }
    if (volume->sectorCount == 0) {
        return std::nullopt;
    }
    return volume;
}

}  // namespace qvx
