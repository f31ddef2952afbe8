// What FAT and NTFS boot sectors share: the BIOS parameter block fields at the same places, the
// 55 AA mark that ends a boot sector, and the shape of a reading (a verdict, the fields, and why
// an insane one was refused).
#pragma once

#include <cstddef>
#include <string_view>

#include "core/bytes.h"

namespace qvx {

namespace bpb {
inline constexpr std::size_t kBytesPerSector = 11;     // 16 bits
inline constexpr std::size_t kSectorsPerCluster = 13;  // 8 bits (a code on NTFS)
inline constexpr std::size_t kSignature = 510;         // 0x55 0xAA
}  // namespace bpb

// True when the sector ends with 0x55 0xAA at 510.
constexpr bool hasBootSignature(ByteSpan sector) {
    return fits(sector, bpb::kSignature, 2) && u8(sector, bpb::kSignature) == 0x55 &&
           u8(sector, bpb::kSignature + 1) == 0xAA;
}

enum class BootSectorVerdict {
    Valid,
    Foreign,  // not a boot sector of this file system: no 55 AA, or not its mark
    Insane,   // one of this file system whose numbers cannot describe a volume; never used
};

template <typename Fields>
struct BootSectorReading {
    BootSectorVerdict verdict = BootSectorVerdict::Foreign;
    Fields fields;
    std::string_view problem;  // why an insane one was refused
};

}  // namespace qvx
