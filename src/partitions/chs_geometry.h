// Cylinders, heads and sectors per track: where partitioning tools of the CHS era put
// partitions, and so where the lost-partition search looks for them.
#pragma once

#include <cstdint>

namespace qvx {

struct ChsGeometry {
    std::uint64_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectorsPerTrack = 0;

    std::uint64_t sectorsPerCylinder() const { return std::uint64_t{heads} * sectorsPerTrack; }
    // Cylinders x heads x sectors per track, saturating instead of wrapping.
    std::uint64_t capacity() const;
    bool operator==(const ChsGeometry&) const = default;
};

// What partitioning tools assume for large disks: 255 heads x 63 sectors per track.
inline constexpr std::uint32_t kStandardHeads = 255;
inline constexpr std::uint32_t kStandardSectorsPerTrack = 63;

// The geometry of an image, or of a disk whose kernel reports none: 255 x 63, with as many
// whole cylinders as the sectors fill.
ChsGeometry defaultGeometry(std::uint64_t diskSectors);

// The geometry the search walks: a reported geometry with 63 sectors per track stands; any
// other is converted to 255 x 63 with the same capacity. A geometry with no heads or no
// sectors per track is replaced by the default for `diskSectors`.
ChsGeometry searchGeometry(const ChsGeometry& reported, std::uint64_t diskSectors);

}  // namespace qvx
