/*
 * Finds which file system volume a sector range lies in and what that volume says about its
 * sectors, so a reassembler can align its blocks to clusters and skip sectors a live file holds.
 * `volumeBlocksAt` reads the first sector of a candidate volume and gets a cluster grid and bounds
 * from a FAT or NTFS boot sector, plus an `owned` test when the allocation data can be read.
 * `volumeBlocksAround` looks for the single volume that holds the range, and `volumesWithin`
 * collects the partitions that lie inside it. `RangeReassembler::reassemble` builds its
 * reassembler from these on the first call and reuses it on every later call.
 */
#include "carving/volume_blocks.h"

#include <memory>
#include <vector>

#include "carving/volume_blocks_ntfs.h"
#include "filesystems/fat/boot_sector.h"
#include "filesystems/fat/fat_table.h"
#include "filesystems/ntfs/boot_sector.h"
#include "filesystems/ntfs/ntfs_validation.h"
#include "partitions/partition_table_reader.h"

namespace qvx {

namespace {

// The largest FAT read to tell live clusters from free ones (a FAT32 of 8 million clusters);
// a larger volume keeps its cluster grid without it.
constexpr std::uint64_t kLargestFatSectors = std::uint64_t{64} << 10;

std::optional<VolumeBlocks> fatBlocks(SectorSource& source, ByteSpan bootSector,
                                      PartitionFileSystem kind, std::uint64_t start,
                                      std::uint64_t end) {
    // The range's length bounds what the boot sector may claim; a boot sector that does not pass
    // gives no volume at all.
    const fat::ParsedBootSector parsed = fat::parseBootSector(bootSector, kind, end - start);
    if (parsed.verdict != fat::BootSectorVerdict::Valid) {
        return std::nullopt;
    }
    const VolumeParameters volume =
        fat::volumeFromBootSector(parsed.fields, start, ParametersOrigin::BootSector);
    // A zero cluster size would divide by zero in the `owned` test below.
    if (volume.sectorsPerCluster == 0) {
        return std::nullopt;
    }
    VolumeBlocks blocks{
        {volume.dataStart, volume.sectorsPerCluster}, {}, volume.firstSector, volume.endSector};
    const std::uint64_t fatSectors = parsed.fields.sectorsPerFat;
    // With no FAT, or one too large to read, the blocks keep their grid and bounds but leave
    // `owned` empty, so no sector is excluded.
    if (fatSectors == 0 || fatSectors > kLargestFatSectors) {
        return blocks;
    }
    std::vector<std::byte> fatBytes(static_cast<std::size_t>(fatSectors) * kSectorSize);
    if (source.readSectors(start + parsed.fields.reservedSectors,
                           static_cast<std::uint32_t>(fatSectors), fatBytes) == 0) {
        return blocks;  // an unreadable FAT tells nothing about which clusters are live
    }
    // Shared so that every copy of the `owned` function uses one table, which lives as long as its
    // last copy.
    auto table = std::make_shared<const fat::FatTable>(volume.fileSystem, std::move(fatBytes),
                                                       volume.clusterCount);
    blocks.owned = [table, volume](std::uint64_t sector) {
        if (sector < volume.firstSector || sector >= volume.endSector) {
            return false;
        }
        if (sector < volume.dataStart) {
            return true;  // boot sector, FATs, root folder
        }
        // Whole clusters from the data area's start, offset by the volume's first cluster number:
        // with dataStart 1000 and 8 sectors per cluster, sector 1017 falls in cluster 2 past the
        // first.
        const std::uint64_t cluster =
            (sector - volume.dataStart) / volume.sectorsPerCluster + volume.firstClusterNumber();
        return table->inVolume(cluster) && !table->isFree(static_cast<std::uint32_t>(cluster));
    };
    return blocks;
}

}  // namespace

std::optional<VolumeBlocks> volumeBlocksAt(SectorSource& source, std::uint64_t start,
                                           std::uint64_t end) {
    // An empty or reversed range has no first sector to read.
    if (start >= end) {
        return std::nullopt;
    }
    std::vector<std::byte> sector(kSectorSize);
    if (source.readSectors(start, 1, sector) == 0) {
        return std::nullopt;
    }
    if (const auto kind = fat::bootSectorKind(sector)) {
        return fatBlocks(source, sector, *kind, start, end);
    }
    const ntfs::BootSectorParse ntfsBoot = ntfs::parseBootSector(sector);
    // Only volumes whose sectors and clusters match the sector size used here get a grid; any
    // other NTFS boot sector gives no volume.
    if (ntfsBoot.verdict == ntfs::BootSectorVerdict::Valid &&
        ntfsBoot.fields.bytesPerSector == kSectorSize &&
        ntfsBoot.fields.clusterBytes % kSectorSize == 0) {
        // The volume holds its sectors and the copy of the boot sector after them.
        VolumeBlocks blocks{{start, ntfsBoot.fields.clusterBytes / kSectorSize},
                            {},
                            start,
                            start + ntfsBoot.fields.volumeBytes() / kSectorSize + 1};
        UnreadableSectors unreadable;
        const auto volume = ntfs::validateNtfs(source, start, end, unreadable);
        // A full NTFS check that holds here replaces the boot sector's grid and end and adds the
        // sectors in use; when it fails, the blocks from the boot sector alone are returned.
        if (volume && volume->firstSector == start && volume->sectorsPerCluster != 0) {
            blocks.grid = {volume->dataStart, volume->sectorsPerCluster};
            blocks.endSector = volume->endSector;
            blocks.owned = ntfsSectorsInUse(source, *volume);
        }
        return blocks;
    }
    return std::nullopt;
}

std::optional<VolumeBlocks> volumeBlocksAround(SectorSource& source, std::uint64_t start,
                                               std::uint64_t end) {
    if (auto blocks = volumeBlocksAt(source, start, end)) {
        return blocks;
    }
    // Start 0 was just tried by `volumeBlocksAt`, and every candidate below would need to begin
    // before the range.
    if (start == 0 || start >= end) {
        return std::nullopt;
    }
    // When the source does not know its size, the range's end stands in as the disk's end.
    const std::uint64_t diskEnd = source.sectorCount() != 0 ? source.sectorCount() : end;
    // A volume that fills the disk from its first sector, or one the partition table lists.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> volumes{{0, diskEnd}};
    const PartitionTableReading reading = readPartitionTable(source);
    for (const PartitionEntry& entry : reading.table.entries()) {
        if (!entry.endsPastDisk) {
            volumes.emplace_back(entry.startSector, entry.endSector);
        }
    }
    for (const auto& [first, last] : volumes) {
        // A volume that begins at `start` was already tried above, so only ones that begin
        // strictly before it count.
        if (first >= start || last < end) {
            continue;  // it does not hold the whole range
        }
        // The boot sector may describe a volume shorter than its partition; it must still reach
        // past the range's end.
        if (auto blocks = volumeBlocksAt(source, first, last); blocks && blocks->endSector >= end) {
            return blocks;
        }
    }
    return std::nullopt;
}

std::vector<VolumeBlocks> volumesWithin(SectorSource& source, std::uint64_t start,
                                        std::uint64_t end) {
    std::vector<VolumeBlocks> volumes;
    const PartitionTableReading reading = readPartitionTable(source);
    for (const PartitionEntry& entry : reading.table.entries()) {
        // Only partitions wholly inside the range are kept, so one lying partly in it is not used.
        if (entry.endsPastDisk || entry.startSector < start || entry.endSector > end) {
            continue;
        }
        if (auto blocks = volumeBlocksAt(source, entry.startSector, entry.endSector)) {
            volumes.push_back(std::move(*blocks));
        }
    }
    return volumes;
}

namespace {

// One reassembler's view of several volumes: each one's grid within it, and the sectors any
// of them says a live file holds.
void useVolumes(Reassembler& reassembler, std::vector<VolumeBlocks> found) {
    auto volumes = std::make_shared<const std::vector<VolumeBlocks>>(std::move(found));
    reassembler.gridsByVolume([volumes](std::uint64_t sector) -> std::optional<BlockGrid> {
        // The first volume that contains the sector wins, so overlapping partitions take the
        // earlier one's grid.
        for (const VolumeBlocks& volume : *volumes) {
            if (sector >= volume.firstSector && sector < volume.endSector) {
                return volume.grid;
            }
        }
        return std::nullopt;
    });
    reassembler.excludeSectors([volumes](std::uint64_t sector) {
        for (const VolumeBlocks& volume : *volumes) {
            if (sector >= volume.firstSector && sector < volume.endSector) {
                // A volume without an `owned` test excludes none of its sectors.
                return volume.owned && volume.owned(sector);
            }
        }
        return false;
    });
}

}  // namespace

bool RangeReassembler::reassemble(FinishedPicture& picture) {
    if (picture.complete) {
        // A complete picture needs no reassembly.
        return false;
    }
    if (!reassembler_) {
        const auto blocks = volumeBlocksAround(source_, start_, end_);
        reassembler_.emplace(sectorFetch(source_, start_, end_),
                             blocks ? blocks->grid : BlockGrid{});
        // A volume that holds the range but has no `owned` test adds no exclusions, and the
        // volumes inside the range are not used either.
        if (blocks && blocks->owned) {
            reassembler_->excludeSectors(blocks->owned);
        } else if (!blocks) {
            // Volumes inside the range are used only when no single volume holds it all.
            if (auto volumes = volumesWithin(source_, start_, end_); !volumes.empty()) {
                useVolumes(*reassembler_, std::move(volumes));
            }
        }
    }
    // `measured_` is passed on every call, so what one reassembly measures remains for the next.
    return reassembler_->reassemble(picture, &measured_);
}

}  // namespace qvx
