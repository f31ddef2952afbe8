// The blocks of a volume a picture search starts on, over a disk made of the input: its boot
// sector (FAT16, FAT32 or NTFS, or none) read, the cluster grid it gives, and which clusters
// are in use: on FAT the walk of its table, on NTFS its bitmap found through the MFT.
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
    const auto blocks = qvx::volumeBlocksAt(source, 0, sectors);
    if (!blocks) {
        return 0;
    }
    require(blocks->grid.sectors > 0);
    if (blocks->owned) {
        for (std::uint64_t sector = 0; sector < sectors + 8; ++sector) {
            (void)blocks->owned(sector);
        }
    }
    return 0;
}
