// A disk or image whose sector 0 is itself a FAT16, FAT32 or NTFS boot sector (superfloppy
// cards and sticks, images of one partition): it holds one volume and no partition table.
#pragma once

#include <cstdint>
#include <optional>

#include "core/bytes.h"
#include "partitions/boot_sector_signs.h"

namespace qvx {

// The volume sector 0 describes, when it is a sane boot sector (a signature and a file-system
// name alone are not enough: a master boot record's code can hold both by chance). Its length
// is clipped to `diskSectors` when that is known.
std::optional<RecognisedBootSector> wholeDiskVolume(ByteSpan sectorZero, std::uint64_t diskSectors);

}  // namespace qvx
