// The blocks of a volume a picture search starts on, over a disk made of the input: its boot
// sector (FAT16, FAT32 or NTFS, or none) read, the cluster grid it gives, and which clusters
// are in use: on FAT the walk of its table, on NTFS its bitmap found through the MFT; and the
// volume around a range that starts inside one; the volumes a partition table lists.
#include <vector>

#include "carving/volume_blocks.h"
#include "core/memory_sector_source.h"
#include "fuzz_support.h"

using qvx::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan input = qvx::fuzz::inputBytes(data, size);
    std::vector<std::byte> disk(input.begin(), input.end());
    disk.resize((disk.size() + qvx::kSectorSize - 1) / qvx::kSectorSize * qvx::kSectorSize);
    const std::uint64_t sectors = disk.size() / qvx::kSectorSize;
    qvx::MemorySectorSource source(std::move(disk));
    // From the first sector, and from one inside (the volume the partition table lists, or
    // the one that fills the disk, when it holds the rest).
    for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1}}) {
        const auto blocks = start == 0 ? qvx::volumeBlocksAt(source, 0, sectors)
                                       : qvx::volumeBlocksAround(source, start, sectors);
        if (!blocks) {
            continue;
        }
        require(blocks->grid.sectors > 0);
        require(blocks->firstSector == start ||
                (blocks->firstSector < start && blocks->endSector >= sectors));
        if (blocks->owned) {
            for (std::uint64_t sector = 0; sector < sectors + 8; ++sector) {
                (void)blocks->owned(sector);
            }
        }
    }
    for (const qvx::VolumeBlocks& volume : qvx::volumesWithin(source, 0, sectors)) {
        require(volume.grid.sectors > 0 && volume.firstSector < sectors);
    }
    return 0;
}
