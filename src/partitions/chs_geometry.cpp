/*
 * Computes CHS capacity without wrapping, and derives the geometry the partition search walks from
 * a reported geometry or from the disk's size.
 */
#include "partitions/chs_geometry.h"

#include <cstdint>

namespace qvx {

namespace {

constexpr std::uint64_t kStandardSectorsPerCylinder =
    std::uint64_t{kStandardHeads} * kStandardSectorsPerTrack;

}  // namespace

std::uint64_t ChsGeometry::capacity() const {
    const std::uint64_t perCylinder = sectorsPerCylinder();
    // A zero per-cylinder count gives 0.
    return perCylinder != 0 && cylinders > UINT64_MAX / perCylinder ? UINT64_MAX
                                                                    : cylinders * perCylinder;
}

ChsGeometry defaultGeometry(std::uint64_t diskSectors) {
    // Only whole cylinders count: at 16065 sectors per cylinder, a 20000-sector disk gets 1
    // cylinder.
    return {diskSectors / kStandardSectorsPerCylinder, kStandardHeads, kStandardSectorsPerTrack};
}

ChsGeometry searchGeometry(const ChsGeometry& reported, std::uint64_t diskSectors) {
    const std::uint64_t perCylinder = reported.sectorsPerCylinder();
    if (perCylinder == 0) {
        return defaultGeometry(diskSectors);
    }
    if (reported.sectorsPerTrack == kStandardSectorsPerTrack) {
        return reported;
    }
    // Keeps the capacity while switching to 255 x 63: 1000 cylinders of 16 x 32 are 512000
    // sectors, which become 31 cylinders.
    return {reported.capacity() / kStandardSectorsPerCylinder, kStandardHeads,
            kStandardSectorsPerTrack};
}

}  // namespace qvx
