// What a partition's first sector says about its file system.
//
// Two readings with different rules: the table reading lets the boot sector override the
// type byte of a table entry, the lost-partition search recognises a boot sector on its own
// and takes the volume's size from it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "partitions/partition_entry.h"

namespace qvx {

// Partition-table type bytes the readers act on.
namespace partition_type {
inline constexpr std::uint8_t kFat12 = 0x01;
inline constexpr std::uint8_t kFat16Small = 0x04;
inline constexpr std::uint8_t kExtendedChs = 0x05;
inline constexpr std::uint8_t kFat16 = 0x06;
inline constexpr std::uint8_t kNtfs = 0x07;
inline constexpr std::uint8_t kFat32Chs = 0x0B;
inline constexpr std::uint8_t kFat32Lba = 0x0C;
inline constexpr std::uint8_t kFat16Lba = 0x0E;
inline constexpr std::uint8_t kExtendedLba = 0x0F;
}  // namespace partition_type

constexpr bool isExtendedType(std::uint8_t type) {
    return type == partition_type::kExtendedChs || type == partition_type::kExtendedLba;
}

// The type byte after the boot sector had its say: "FAT32" at 82 gives 0x0B, else "FAT16" at
// 54 gives 0x06, else "NTFS" at 3 gives 0x07; otherwise the table's own type stands.
std::uint8_t typeFromBootSector(std::uint8_t tableType, ByteSpan bootSector);

// The file system a (possibly overridden) type byte is listed as; nothing for types that are
// not listed. A FAT12 type byte counts as FAT16 only inside the extended partition.
std::optional<PartitionFileSystem> listedFileSystem(std::uint8_t type, bool logical);

struct RecognisedBootSector {
    PartitionFileSystem fileSystem;
    // The partition's length in sectors, measured the way the partition table measures it.
    std::uint64_t sectorCount;
};

// Recognises a FAT32, FAT16 or NTFS boot sector found by the lost-partition search: it needs
// 0x55 0xAA at 510; then "32" at 85 means FAT32, "16" at 57 FAT16, "NTFS" at 3 NTFS.
std::optional<RecognisedBootSector> recogniseBootSector(ByteSpan sector);

}  // namespace qvx
