/*
 * Turns a FAT16 or FAT32 boot sector into fields, a verdict and a volume layout. parseBootSector
 * turns away NTFS and sectors without the boot signature. Otherwise readFields pulls out the
 * parameter block, and insanity checks it in a fixed order, reporting the first broken rule as
 * text; an empty text means Valid. volumeFromBootSector then places the FATs, the root area and
 * the data clusters relative to the boot sector's LBA. It caps the cluster count by what
 * fatCapacity says the FAT can address.
 */
#include "filesystems/fat/boot_sector.h"

#include <algorithm>

namespace qvx::fat {

namespace {

// Field offsets of the FAT BIOS parameter block (beyond those NTFS shares).
constexpr std::size_t kReservedSectors = 14;
constexpr std::size_t kFatCount = 16;
constexpr std::size_t kRootEntryCount = 17;
constexpr std::size_t kTotalSectors16 = 19;
constexpr std::size_t kMedia = 21;
constexpr std::size_t kSectorsPerFat16 = 22;
constexpr std::size_t kTotalSectors32 = 32;
constexpr std::size_t kSectorsPerFat32 = 36;
constexpr std::size_t kRootCluster = 44;

// Sectors per cluster must be 1, 2, 4 ... 128. value & (value - 1) clears the lowest set bit, so
// it is zero only when a single bit is set: 64 & 63 = 0, but 96 & 95 = 64.
bool isPowerOfTwoUpTo128(std::uint32_t value) {
    return value != 0 && value <= 128 && (value & (value - 1)) == 0;
}

BootSectorFields readFields(ByteSpan sector, PartitionFileSystem fileSystem) {
    BootSectorFields f;
    f.fileSystem = fileSystem;
    f.bytesPerSector = le16(sector, bpb::kBytesPerSector);
    f.sectorsPerCluster = u8(sector, bpb::kSectorsPerCluster);
    f.reservedSectors = le16(sector, kReservedSectors);
    f.fatCount = u8(sector, kFatCount);
    f.rootEntryCount = le16(sector, kRootEntryCount);
    f.media = u8(sector, kMedia);
    const std::uint16_t total16 = le16(sector, kTotalSectors16);
    // A zero 16-bit count means the total did not fit there, so the 32-bit field at 32 holds it
    // instead.
    f.totalSectors = total16 != 0 ? total16 : le32(sector, kTotalSectors32);
    // FAT32 widens the FAT size to 32 bits at 36 and adds a root cluster; FAT16 keeps the 16-bit
    // size at 22 and leaves rootCluster at 0.
    if (fileSystem == PartitionFileSystem::Fat32) {
        f.sectorsPerFat = le32(sector, kSectorsPerFat32);
        f.rootCluster = le32(sector, kRootCluster);
    } else {
        f.sectorsPerFat = le16(sector, kSectorsPerFat16);
    }
    return f;
}

// Returns the first rule broken, or an empty view when all hold. The order matters: the fit test
// relies on the nonzero sectorsPerCluster and sectorsPerFat checked earlier.
std::string_view insanity(const BootSectorFields& f, std::uint64_t availableSectors) {
    if (f.bytesPerSector != 512) {
        return "sectors are not 512 bytes";
    }
    if (!isPowerOfTwoUpTo128(f.sectorsPerCluster)) {
        return "sectors per cluster is not a power of two up to 128";
    }
    if (f.reservedSectors == 0) {
        return "no reserved sectors";
    }
    if (f.fatCount == 0 || f.fatCount > 4) {
        return "FAT count out of range";
    }
    if (f.sectorsPerFat == 0) {
        return "no sectors per FAT";
    }
    if (f.fileSystem == PartitionFileSystem::Fat16 && f.rootEntryCount == 0) {
        return "FAT16 without root directory entries";
    }
    if (f.fileSystem == PartitionFileSystem::Fat32 && f.rootCluster < 2) {
        return "FAT32 root cluster below 2";
    }
    // The volume must hold its reserved area, its FATs, its root area and at least one whole
    // cluster. With 32 reserved sectors, 2 FATs of 100 sectors and 4 sectors per cluster, any
    // total under 236 fails.
    if (f.totalSectors == 0 || f.dataOffset() + f.sectorsPerCluster > f.totalSectors) {
        return "FATs and data area do not fit in the volume";
    }
    // A zero availableSectors skips the disk-size check.
    if (availableSectors != 0 && f.totalSectors > availableSectors) {
        return "volume runs past the end of the disk";
    }
    return {};
}

}  // namespace

ParsedBootSector parseBootSector(ByteSpan sector, PartitionFileSystem fileSystem,
                                 std::uint64_t availableSectors) {
    ParsedBootSector parsed;
    // An NTFS request or a sector without the signature returns the default-constructed reading
    // untouched.
    if (fileSystem == PartitionFileSystem::Ntfs || !hasBootSignature(sector)) {
        return parsed;
    }
    parsed.fields = readFields(sector, fileSystem);
    parsed.problem = insanity(parsed.fields, availableSectors);
    parsed.verdict = parsed.problem.empty() ? BootSectorVerdict::Valid : BootSectorVerdict::Insane;
    return parsed;
}

std::optional<PartitionFileSystem> bootSectorKind(ByteSpan sector) {
    if (!hasBootSignature(sector)) {
        return std::nullopt;
    }
    // The FAT32 text is tested first, so a sector matching both texts counts as FAT32.
    if (hasText(sector, 85, "32")) {
        return PartitionFileSystem::Fat32;
    }
    if (hasText(sector, 57, "16")) {
        return PartitionFileSystem::Fat16;
    }
    return std::nullopt;
}

// A FAT16 entry takes 2 bytes and a FAT32 entry 4, so one 512-byte sector describes 256 or 128
// entries; 200 FAT32 sectors give 25600 entries, below the cap.
std::uint64_t fatCapacity(PartitionFileSystem fileSystem, std::uint64_t sectorsPerFat) {
    const std::uint64_t entryBytes = fileSystem == PartitionFileSystem::Fat32 ? 4 : 2;
    const std::uint64_t entries = sectorsPerFat * 512 / entryBytes;
    // FAT32 cluster numbers have 28 bits; FAT16 ones 16.
    return std::min<std::uint64_t>(entries,
                                   fileSystem == PartitionFileSystem::Fat32 ? 0x0FFFFFF7 : 0xFFF7);
}

VolumeParameters volumeFromBootSector(const BootSectorFields& f, std::uint64_t firstSector,
                                      ParametersOrigin origin) {
    VolumeParameters v;
    v.fileSystem = f.fileSystem;
    v.origin = origin;
    v.firstSector = firstSector;
    v.endSector = firstSector + f.totalSectors;
    v.sectorsPerCluster = f.sectorsPerCluster;
    v.dataStart = firstSector + f.dataOffset();
    // Only whole clusters after the data offset count: a partial cluster at the end is dropped,
    // and a volume smaller than its own metadata yields 0 instead of wrapping around.
    const std::uint64_t dataClusters = f.totalSectors > f.dataOffset()
                                           ? (f.totalSectors - f.dataOffset()) / f.sectorsPerCluster
                                           : 0;
    const std::uint64_t capacity = fatCapacity(f.fileSystem, f.sectorsPerFat);
    // Entries 0 and 1 of a FAT are not clusters, so capacity minus 2 bounds the usable clusters;
    // 25600 entries allow 25598 clusters even when the data area could hold more.
    v.clusterCount = std::min(dataClusters, capacity > 2 ? capacity - 2 : 0);
    v.fat.sectorsPerFat = f.sectorsPerFat;
    v.fat.rootSectors = f.rootSectors();
    v.fat.reservedSectors = f.reservedSectors;
    v.fat.firstFat = firstSector + f.reservedSectors;
    // A volume with a single FAT has no second copy, marked by 0.
    v.fat.secondFat = f.fatCount > 1 ? v.fat.firstFat + f.sectorsPerFat : 0;
    if (f.fileSystem == PartitionFileSystem::Fat32) {
        v.fat.rootCluster = f.rootCluster;
    } else {
        // The fixed FAT16 root area follows all FAT copies; FAT32 keeps its root in a cluster
        // chain instead.
        v.fat.rootDirSector = v.fat.firstFat + std::uint64_t{f.fatCount} * f.sectorsPerFat;
    }
    return v;
}

bool fatBeginsWithMedia(ByteSpan fatSector, std::uint8_t media) {
    // Media bytes below 0xF0 are refused. Entry 0 holds the media byte in its low byte with 0xFF
    // above it, so byte 0 must equal media and byte 1 must be 0xFF.
    return media >= 0xF0 && u8(fatSector, 0) == media && u8(fatSector, 1) == 0xFF;
}

}  // namespace qvx::fat
