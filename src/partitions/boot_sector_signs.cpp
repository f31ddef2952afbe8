#include "partitions/boot_sector_signs.h"

namespace qvx {

namespace {

constexpr std::size_t kFat32TypeText = 82;
constexpr std::size_t kFat16TypeText = 54;
constexpr std::size_t kNtfsOemName = 3;

constexpr std::size_t kFatTotalSectors16 = 19;
constexpr std::size_t kFatTotalSectors32 = 32;
constexpr std::size_t kNtfsTotalSectors = 40;

// FAT keeps small volumes' size in the 16-bit field and leaves the 32-bit one 0; larger
// volumes the other way round.
std::uint64_t fatSectorCount(ByteSpan sector) {
    const std::uint32_t large = le32(sector, kFatTotalSectors32);
    return large != 0 ? large : le16(sector, kFatTotalSectors16);
}

// NTFS counts the volume without the backup boot sector in the partition's last sector; the
// partition table counts it. Adding it back makes a found NTFS partition end where its table
// entry would, so the duplicate test recognises a listed one. A volume of no sectors stays
// one of no sectors.
std::uint64_t ntfsSectorCount(ByteSpan sector) {
    const std::uint64_t volume = le64(sector, kNtfsTotalSectors);
    return volume == 0 ? 0 : saturatingEnd(volume, 1);
}

}  // namespace

std::uint8_t typeFromBootSector(std::uint8_t tableType, ByteSpan bootSector) {
    if (hasText(bootSector, kFat32TypeText, "FAT32")) {
        return partition_type::kFat32Chs;
    }
    if (hasText(bootSector, kFat16TypeText, "FAT16")) {
        return partition_type::kFat16;
    }
    if (hasText(bootSector, kNtfsOemName, "NTFS")) {
        return partition_type::kNtfs;
    }
    return tableType;
}

std::optional<PartitionFileSystem> listedFileSystem(std::uint8_t type, bool logical) {
    using namespace partition_type;
    switch (type) {
        case kFat12:
            return logical ? std::optional(PartitionFileSystem::Fat16) : std::nullopt;
        case kFat16Small:
        case kFat16:
        case kFat16Lba:
            return PartitionFileSystem::Fat16;
        case kFat32Chs:
        case kFat32Lba:
            return PartitionFileSystem::Fat32;
        case kNtfs:
            return PartitionFileSystem::Ntfs;
        default:
            return std::nullopt;
    }
}

std::optional<RecognisedBootSector> recogniseBootSector(ByteSpan sector) {
    if (u8(sector, 510) != 0x55 || u8(sector, 511) != 0xAA) {
        return std::nullopt;
    }
    if (hasText(sector, kFat32TypeText + 3, "32")) {
        return RecognisedBootSector{PartitionFileSystem::Fat32, fatSectorCount(sector)};
    }
    if (hasText(sector, kFat16TypeText + 3, "16")) {
        return RecognisedBootSector{PartitionFileSystem::Fat16, fatSectorCount(sector)};
    }
    if (hasText(sector, kNtfsOemName, "NTFS")) {
        return RecognisedBootSector{PartitionFileSystem::Ntfs, ntfsSectorCount(sector)};
    }
    return std::nullopt;
}

}  // namespace qvx
