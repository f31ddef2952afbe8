#include "carving/volume_blocks.h"

#include <memory>
#include <vector>

#include "carving/volume_blocks_ntfs.h"
#include "filesystems/fat/boot_sector.h"
#include "filesystems/fat/fat_table.h"
#include "filesystems/ntfs/boot_sector.h"
#include "filesystems/ntfs/ntfs_validation.h"

namespace qvx {

namespace {

// The largest FAT read to tell live clusters from free ones (a FAT32 of 8 million clusters);
// a larger volume keeps its cluster grid without it.
constexpr std::uint64_t kLargestFatSectors = std::uint64_t{64} << 10;

std::optional<VolumeBlocks> fatBlocks(SectorSource& source, ByteSpan bootSector,
                                      PartitionFileSystem kind, std::uint64_t start,
                                      std::uint64_t end) {
    const fat::ParsedBootSector parsed = fat::parseBootSector(bootSector, kind, end - start);
    if (parsed.verdict != fat::BootSectorVerdict::Valid) {
        return std::nullopt;
    }
    const VolumeParameters volume =
        fat::volumeFromBootSector(parsed.fields, start, ParametersOrigin::BootSector);
    if (volume.sectorsPerCluster == 0) {
        return std::nullopt;
    }
    VolumeBlocks blocks{{volume.dataStart, volume.sectorsPerCluster}, {}};
    const std::uint64_t fatSectors = parsed.fields.sectorsPerFat;
    if (fatSectors == 0 || fatSectors > kLargestFatSectors) {
        return blocks;
    }
    std::vector<std::byte> fatBytes(static_cast<std::size_t>(fatSectors) * kSectorSize);
    if (source.readSectors(start + parsed.fields.reservedSectors,
                           static_cast<std::uint32_t>(fatSectors), fatBytes) == 0) {
        return blocks;  // an unreadable FAT tells nothing about which clusters are live
    }
    auto table = std::make_shared<const fat::FatTable>(volume.fileSystem, std::move(fatBytes),
                                                       volume.clusterCount);
    blocks.owned = [table, volume](std::uint64_t sector) {
        if (sector < volume.firstSector || sector >= volume.endSector) {
            return false;
        }
        if (sector < volume.dataStart) {
            return true;  // boot sector, FATs, root folder
        }
        const std::uint64_t cluster =
            (sector - volume.dataStart) / volume.sectorsPerCluster + volume.firstClusterNumber();
        return table->inVolume(cluster) && !table->isFree(static_cast<std::uint32_t>(cluster));
    };
    return blocks;
}

}  // namespace

std::optional<VolumeBlocks> volumeBlocksAt(SectorSource& source, std::uint64_t start,
                                           std::uint64_t end) {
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
    if (ntfsBoot.verdict == ntfs::BootSectorVerdict::Valid &&
        ntfsBoot.fields.bytesPerSector == kSectorSize &&
        ntfsBoot.fields.clusterBytes % kSectorSize == 0) {
        VolumeBlocks blocks{{start, ntfsBoot.fields.clusterBytes / kSectorSize}, {}};
        UnreadableSectors unreadable;
        const auto volume = ntfs::validateNtfs(source, start, end, unreadable);
        if (volume && volume->firstSector == start && volume->sectorsPerCluster != 0) {
            blocks.grid = {volume->dataStart, volume->sectorsPerCluster};
            blocks.owned = ntfsSectorsInUse(source, *volume);
        }
        return blocks;
    }
    return std::nullopt;
}

bool RangeReassembler::reassemble(FinishedPicture& picture) {
    if (picture.complete) {
        return false;
    }
    if (!reassembler_) {
        const auto blocks = volumeBlocksAt(source_, start_, end_);
        reassembler_.emplace(sectorFetch(source_, start_, end_),
                             blocks ? blocks->grid : BlockGrid{});
        if (blocks && blocks->owned) {
            reassembler_->excludeSectors(blocks->owned);
        }
    }
    return reassembler_->reassemble(picture);
}

}  // namespace qvx
