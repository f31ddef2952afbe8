// Working a FAT volume's layout out from where its directories lie: two directory clusters
// c1 < c2 found at sectors s1 < s2 give the cluster size k = (s2 - s1) / (c2 - c1) and the
// sector where cluster 0 would begin, s1 - c1 * k. Pure: fed with directory starts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "filesystems/volume_parameters.h"

namespace qvx::fat {

struct ClusterPosition {
    std::uint64_t sector = 0;
    std::uint64_t cluster = 0;
};

struct ClusterGeometry {
    std::uint32_t sectorsPerCluster = 0;
    std::int64_t cluster0Start = 0;
};

// The geometry two directory starts agree on, when they fit: different clusters above 1, the
// sector distance a power-of-two multiple (up to 128) of the cluster distance, and both lying
// where that geometry puts them.
std::optional<ClusterGeometry> geometryFromPair(ClusterPosition a, ClusterPosition b);

// Collects directory starts and tries each new one against the first few found (a single
// misleading one, copied from another volume, must not spoil the rest).
class LayoutInference {
  public:
    static constexpr std::size_t kMaxReferences = 32;

    // The geometry once a pair fits; later calls keep returning the first fit.
    std::optional<ClusterGeometry> add(ClusterPosition position);

  private:
    std::vector<ClusterPosition> references_;
    std::optional<ClusterGeometry> found_;
};

// The whole layout from a fitting geometry: the FATs after `reservedSectors`, two FATs filling
// the space to the data area (FAT16: less its 32-sector root directory). Nothing when that
// space is not there.
std::optional<VolumeParameters> layoutFromGeometry(PartitionFileSystem fileSystem,
                                                   std::uint64_t firstSector,
                                                   std::uint64_t endSector,
                                                   std::uint32_t reservedSectors,
                                                   const ClusterGeometry& geometry);

}  // namespace qvx::fat
