/*
 * Derives cluster geometry from pairs of directory clusters and builds an inferred layout from it.
 * geometryFromPair checks one pair. LayoutInference tries each new start against up to 32 kept
 * references and remembers the first fit. layoutFromGeometry then places the reserved sectors, two
 * equal FATs, the FAT16 root area and the data area.
 */
#include "filesystems/fat/layout_inference.h"

#include <algorithm>

#include "filesystems/fat/boot_sector.h"

namespace qvx::fat {

namespace {

constexpr std::uint32_t kFat16RootSectors = 32;

bool isClusterSize(std::uint64_t k) {
    // k & (k - 1) clears the lowest set bit, so it is zero only for powers of two: 64 passes and
    // 96 fails.
    return k != 0 && k <= 128 && (k & (k - 1)) == 0;
}

}  // namespace

std::optional<ClusterGeometry> geometryFromPair(ClusterPosition a, ClusterPosition b) {
    if (b.cluster < a.cluster) {
        std::swap(a, b);
    }
    // Clusters below 2 hold no data. Values from 0x0FFFFFF7 up are marks, not clusters.
    if (a.cluster < 2 || b.cluster == a.cluster || b.sector <= a.sector ||
        a.cluster >= 0x0FFFFFF7 || b.cluster >= 0x0FFFFFF7) {
        return std::nullopt;
    }
    const std::uint64_t sectors = b.sector - a.sector;
    const std::uint64_t clusters = b.cluster - a.cluster;
    // Cluster 5 at sector 1000 and cluster 9 at 1032 give 32 sectors over 4 clusters. That is k =
    // 8 with cluster 0 at 1000 - 40 = 960.
    if (sectors % clusters != 0 || !isClusterSize(sectors / clusters)) {
        return std::nullopt;
    }
    const std::uint64_t k = sectors / clusters;
    // The data area (cluster 2) must not begin before sector 0.
    if ((a.cluster - 2) * k > a.sector) {
        return std::nullopt;
    }
    return ClusterGeometry{
        static_cast<std::uint32_t>(k),
        static_cast<std::int64_t>(a.sector) - static_cast<std::int64_t>(a.cluster * k)};
}

std::optional<ClusterGeometry> LayoutInference::add(ClusterPosition position) {
    // After a fit, every later call returns it unchanged.
    if (found_ || position.cluster < 2) {
        return found_;
    }
    for (const ClusterPosition& reference : references_) {
        if (auto geometry = geometryFromPair(reference, position)) {
            found_ = geometry;
            return found_;
        }
    }
    // Starts beyond the first 32 are still tested but are not kept.
    if (references_.size() < kMaxReferences) {
        references_.push_back(position);
    }
    return std::nullopt;
}

std::optional<VolumeParameters> layoutFromGeometry(PartitionFileSystem fileSystem,
                                                   std::uint64_t firstSector,
                                                   std::uint64_t endSector,
                                                   std::uint32_t reservedSectors,
                                                   const ClusterGeometry& g) {
    // In the example above, 960 + 2 * 8 = 976.
    const std::int64_t dataStart = g.cluster0Start + 2 * std::int64_t{g.sectorsPerCluster};
    const std::uint32_t rootSectors =
        fileSystem == PartitionFileSystem::Fat16 ? kFat16RootSectors : 0;
    const std::int64_t fatArea = dataStart - static_cast<std::int64_t>(firstSector) -
                                 std::int64_t{reservedSectors} - std::int64_t{rootSectors};
    // At least 2 sectors are needed so each FAT gets one.
    if (fatArea < 2 || static_cast<std::uint64_t>(dataStart) >= endSector) {
        return std::nullopt;
    }
    VolumeParameters v;
    v.fileSystem = fileSystem;
    v.origin = ParametersOrigin::Inferred;
    v.firstSector = firstSector;
    v.endSector = endSector;
    v.sectorsPerCluster = g.sectorsPerCluster;
    v.dataStart = static_cast<std::uint64_t>(dataStart);
    // The two FATs split the area evenly, so a fatArea of 201 gives 100 sectors each, leaving one
    // unused.
    v.fat.sectorsPerFat =
        static_cast<std::uint32_t>(std::min<std::int64_t>(fatArea / 2, UINT32_MAX));
    v.fat.reservedSectors = reservedSectors;
    v.fat.rootSectors = rootSectors;
    v.fat.firstFat = firstSector + reservedSectors;
    v.fat.secondFat = v.fat.firstFat + v.fat.sectorsPerFat;
    if (fileSystem == PartitionFileSystem::Fat32) {
        v.fat.rootCluster = 2;
    } else {
        v.fat.rootDirSector = v.fat.secondFat + v.fat.sectorsPerFat;
    }
    const std::uint64_t capacity = fatCapacity(fileSystem, v.fat.sectorsPerFat);
    // The cluster count is the smaller of what fits in the data area and what the FAT can hold,
    // less its two reserved entries.
    v.clusterCount =
        std::min((endSector - v.dataStart) / g.sectorsPerCluster, capacity > 2 ? capacity - 2 : 0);
    return v;
}

}  // namespace qvx::fat
