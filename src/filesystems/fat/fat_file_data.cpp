/*
 * Builds the sector extents that hold a FAT file's bytes. For a live file, the chain is followed
 * through the FAT for as many clusters as the size needs; for a deleted file, only the first
 * cluster is known. Any shortfall is made up from the clusters that follow, skipping those the FAT
 * marks as used. appendCluster merges each cluster into the previous extent when the two are
 * contiguous.
 */
#include "filesystems/fat/fat_file_data.h"

#include <variant>

#include <fmt/format.h>

namespace qvx::fat {

namespace {

void appendCluster(const VolumeParameters& volume, std::uint64_t cluster,
                   std::vector<DataExtent>& extents) {
    const std::uint64_t sector = *volume.clusterSector(cluster);
    // Adjacent clusters grow one extent: clusters at sectors 1000 and 1004, with 4 sectors per
    // cluster, become one 8-sector extent.
    if (!extents.empty() && extents.back().sector + extents.back().sectorCount == sector) {
        extents.back().sectorCount += volume.sectorsPerCluster;
    } else {
        extents.push_back({sector, volume.sectorsPerCluster, false});
    }
}

}  // namespace

Result<FileDataPlan> planFatFile(const VolumeParameters& volume, const FatTable& fat,
                                 const FileDataLocator& locator) {
    std::uint32_t first = 0;
    std::uint64_t size = 0;
    bool deleted = false;
    if (const auto* chain = std::get_if<FatChainData>(&locator)) {
        first = chain->firstCluster;
        size = chain->size;
    } else if (const auto* freeRun = std::get_if<FatFreeClusterData>(&locator)) {
        first = freeRun->firstCluster;
        size = freeRun->size;
        deleted = true;
    } else {
        return Error{ErrorCode::InvalidArgument, "not the data of a FAT file", {}};
    }
    FileDataPlan plan;
    plan.size = size;
    if (size == 0) {
        return plan;
    }
    if (!fat.inVolume(first) || !volume.clusterSector(first)) {
        return Error{ErrorCode::Damaged,
                     fmt::format("its first cluster {} lies outside the volume", first),
                     {}};
    }
    // Rounds up: 5000 bytes in 4096-byte clusters need 2 clusters.
    const std::uint64_t needed = (size + volume.clusterBytes() - 1) / volume.clusterBytes();
    std::uint64_t taken = 0;
    std::uint64_t last = first;
    // The FAT no longer holds a deleted file's chain, so only its first cluster is taken directly.
    if (deleted) {
        appendCluster(volume, first, plan.extents);
        taken = 1;
    } else {
        const Chain chain = fat.follow(first, needed);
        for (const std::uint32_t cluster : chain.clusters) {
            appendCluster(volume, cluster, plan.extents);
            last = cluster;
        }
        taken = chain.clusters.size();
    }
    // The rest over the clusters after the last one that are free (every following one when
    // the FAT is unknown), skipping those of live files.
    for (std::uint64_t cluster = last + 1; taken < needed && fat.inVolume(cluster); ++cluster) {
        if (fat.loaded() && !fat.isFree(static_cast<std::uint32_t>(cluster))) {
            continue;
        }
        appendCluster(volume, cluster, plan.extents);
        ++taken;
        // Marks that at least one cluster came from the following free space rather than from a
        // chain.
        plan.gathered = true;
    }
    // Running out of volume clusters before the size is covered fails only this file.
    if (taken < needed) {
        return Error{ErrorCode::Damaged,
                     fmt::format("the volume ends before its {} bytes could be gathered", size),
                     {}};
    }
    return plan;
}

}  // namespace qvx::fat
