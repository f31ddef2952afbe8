/*
 * Reads a FAT volume's tables and directories into memory. loadFatTable reads only the first FAT
 * copy, and only as many sectors as the cluster count needs, to build the FatTable that
 * readDirectory follows. readDirectory reads the fixed FAT16 root area directly, and anything else
 * as a cluster chain capped in size. readInto appends sectors to a buffer in bounded runs and
 * records the unreadable ones.
 */
#include "filesystems/fat/fat_reading.h"

#include <algorithm>

#include "core/engine_step.h"

namespace qvx::fat {

namespace {

// 65536 entries of 32 bytes, or 2 MiB, is the most read for one directory.
constexpr std::uint64_t kMaxDirectoryBytes = 65536 * 32;

void readInto(SectorSource& source, std::uint64_t lba, std::uint64_t count,
              std::vector<std::byte>& out, UnreadableSectors& unreadable) {
    const std::size_t at = out.size();
    out.resize(at + count * kSectorSize);
    // Runs are split so one request never exceeds 32-bit counts or a sane buffer.
    for (std::uint64_t done = 0; done < count;) {
        // 8192 sectors is 4 MiB per request.
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, 8192));
        readRun(source, lba + done, n,
                std::span<std::byte>(out.data() + at + done * kSectorSize,
                                     std::size_t{n} * kSectorSize),
                unreadable);
        done += n;
    }
}

}  // namespace

FatTable loadFatTable(SectorSource& source, const VolumeParameters& volume,
                      UnreadableSectors& unreadable) {
    if (volume.fat.firstFat == 0 || volume.fat.sectorsPerFat == 0) {
        // Without a known FAT location the table is built from no bytes.
        return FatTable(volume.fileSystem, {}, volume.clusterCount);
    }
    const std::uint64_t entryBytes = volume.fileSystem == PartitionFileSystem::Fat32 ? 4 : 2;
    // Entries 0 and 1 come before cluster 2: 1000 FAT16 clusters need (1002 * 2 + 511) / 512 = 4
    // sectors.
    const std::uint64_t needed =
        ((volume.clusterCount + 2) * entryBytes + kSectorSize - 1) / kSectorSize;
    std::vector<std::byte> bytes;
    readInto(source, volume.fat.firstFat, std::min<std::uint64_t>(needed, volume.fat.sectorsPerFat),
             bytes, unreadable);
    return FatTable(volume.fileSystem, std::move(bytes), volume.clusterCount);
}

std::vector<std::byte> readDirectory(SectorSource& source, const VolumeParameters& volume,
                                     const FatTable& fat, std::uint64_t firstCluster,
                                     UnreadableSectors& unreadable) {
    std::vector<std::byte> bytes;
    // Cluster 0 names the root, which FAT16 keeps in a fixed area rather than a chain.
    if (firstCluster == 0 && volume.fileSystem == PartitionFileSystem::Fat16) {
        if (volume.fat.rootDirSector != 0) {
            readInto(source, volume.fat.rootDirSector, volume.fat.rootSectors, bytes, unreadable);
        }
        return bytes;
    }
    const std::uint64_t cluster = firstCluster == 0 ? volume.fat.rootCluster : firstCluster;
    if (cluster > UINT32_MAX || volume.clusterBytes() == 0) {
        return bytes;
    }
    // At least one cluster is read even when a cluster is larger than the cap; with 32 KiB
    // clusters the chain stops at 64.
    const std::uint64_t maxClusters =
        std::max<std::uint64_t>(1, kMaxDirectoryBytes / volume.clusterBytes());
    const Chain chain = fat.follow(static_cast<std::uint32_t>(cluster), maxClusters);
    for (const std::uint32_t c : chain.clusters) {
        // Clusters with no sector in the volume are skipped, so the clusters read after them
        // follow on without a gap.
        if (const auto sector = volume.clusterSector(c)) {
            readInto(source, *sector, volume.sectorsPerCluster, bytes, unreadable);
        }
    }
    return bytes;
}

}  // namespace qvx::fat
