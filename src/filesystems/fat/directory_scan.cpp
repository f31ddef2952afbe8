/*
 * Scans the data area for clusters that begin with "." and ".." entries whose "." points back at
 * the cluster itself. Each such cluster becomes a numbered folder row after a catch-all row. Whole
 * clusters are read in chunks through readInChunks. Along the way the observer gets the sectors
 * reached, the number of folders found and the percent done, while unreadable sectors and a stop
 * by the token are recorded in the outcome.
 */
#include "filesystems/fat/directory_scan.h"

#include <fmt/format.h>

#include "filesystems/chunked_read.h"
#include "filesystems/fat/directory_start.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/progress_percent.h"

namespace qvx::fat {

namespace {

std::string sectorsText(std::uint64_t at, std::uint64_t end) {
    return fmt::format("Sectors  {} of {}", at, end);
}

FoundEntry folderRow(std::size_t number, std::uint64_t sector, std::uint64_t cluster,
                     const DirectoryStart& start) {
    FoundEntry row;
    row.name = fmt::format("Dir{}", number);
    row.sector = sector;
    row.self = cluster;
    row.parent = start.parentCluster;
    row.date = start.date;
    row.time = start.time;
    row.size = start.size;
    row.attr = start.attr;
    row.type = EntryType::Folder;
    return row;
}

}  // namespace

DirectoryScan scanForDirectories(SectorSource& source, const VolumeParameters& volume,
                                 std::uint64_t endSector, EngineObserver& observer,
                                 std::stop_token stop) {
    DirectoryScan scan;
    scan.folders.push_back(miscellaneousFolderRow(volume.fileSystem));
    const std::uint64_t end = endSector != 0 ? endSector : volume.endSector;
    observer.onText(TextField::DirectoriesFound, "1");
    observer.onText(TextField::BootSectorsFound, "0");
    observer.onText(TextField::ProgressLabel, sectorsText(0, end));
    const std::uint64_t spc = volume.sectorsPerCluster;
    // A volume with no sectors per cluster, or a data area starting at or past the end, leaves
    // only the catch-all row.
    if (spc == 0 || volume.dataStart >= end) {
        return scan;
    }
    // Chunks hold whole clusters, so every cluster's first sector is at a known offset.
    const auto chunk =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(spc, kScanChunkSectors / spc * spc));
    // This is an exclusive bound on cluster numbers: reaching it ends the scan.
    const std::uint64_t lastCluster = volume.firstClusterNumber() + volume.clusterCount;
    int lastPercent = -1;
    const ChunkedReadEnd ended = readInChunks(
        source, volume.dataStart, end, chunk, stop, scan.outcome.unreadable,
        [&](std::uint64_t first, std::span<const std::byte> bytes) {
            observer.onText(TextField::ProgressLabel, sectorsText(first, end));
            for (std::size_t offset = 0; offset < bytes.size(); offset += spc * kSectorSize) {
                const std::uint64_t sector = first + offset / kSectorSize;
                // Cluster 2 starts at dataStart; with spc 4, sector dataStart + 10 lies in cluster
                // 2 + 10 / 4 = 4.
                const std::uint64_t cluster = 2 + (sector - volume.dataStart) / spc;
                if (cluster >= lastCluster) {
                    // Past the volume's last cluster the callback returns false instead of
                    // scanning the rest of the range.
                    return false;
                }
                const auto start = readDirectoryStart(bytes.subspan(offset), volume.fileSystem);
                // Requiring "." to name this very cluster rejects sectors that only look like a
                // directory start.
                if (!start || start->selfCluster != cluster) {
                    continue;
                }
                // Taking the row count before the push numbers folders Dir1, Dir2, ..., since row
                // 0 is the catch-all.
                scan.folders.push_back(folderRow(scan.folders.size(), sector, cluster, *start));
                ++scan.outcome.found;
                observer.onText(TextField::DirectoriesFound, std::to_string(scan.folders.size()));
            }
            // Progress goes to the observer only when the whole percent changes.
            const int percent = progressPercent(first + bytes.size() / kSectorSize, end);
            if (percent != lastPercent) {
                lastPercent = percent;
                observer.onProgress(percent, kCompleted);
            }
            return true;
        });
    scan.outcome.stopped = ended == ChunkedReadEnd::Stopped;
    return scan;
}

}  // namespace qvx::fat
