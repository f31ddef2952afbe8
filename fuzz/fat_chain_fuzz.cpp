// FAT chain walk and file-data plan over any table: chains stay inside the volume and end
// within its cluster count; plans cover the file's size or fail for that file.
#include "filesystems/fat/fat_file_data.h"
#include "filesystems/fat/fat_table.h"
#include "fuzz_support.h"

// Builds a FAT16 or FAT32 table from fuzz bytes and checks both the chain walk and the file-data
// plans against it; inputs under 8 bytes are skipped. Bit 0 of byte 0 picks FAT32, bytes 1–2 give
// 1 to 4096 clusters, bytes 3–4 a first cluster below clusters + 8 (so it can fall outside the
// volume), bytes 5–6 times 97 the file size, and the table is everything from byte 7. The
// unbounded walk must stay in the volume and list no more clusters than it has. Each plan, both
// live chain and deleted free clusters, uses one sector per cluster with data at sector 100, so
// extents must lie in 100 to 100 + clusters and cover the planned size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvx;
    if (size < 8) {
        return 0;
    }
    const ByteSpan bytes = fuzz::inputBytes(data, size);
    const bool fat32 = (data[0] & 1) != 0;
    const auto fileSystem = fat32 ? PartitionFileSystem::Fat32 : PartitionFileSystem::Fat16;
    const std::uint64_t clusters = 1 + le16(bytes, 1) % 4096;
    const std::uint32_t first = le16(bytes, 3) % (clusters + 8);
    const std::uint64_t fileSize = le16(bytes, 5) * std::uint64_t{97};
    const ByteSpan table = bytes.subspan(7);
    const fat::FatTable fat(fileSystem, {table.begin(), table.end()}, clusters);

    const fat::Chain chain = fat.follow(first, UINT64_MAX);
    fuzz::require(chain.clusters.size() <= clusters);
    for (const std::uint32_t c : chain.clusters) {
        fuzz::require(fat.inVolume(c));
    }

    VolumeParameters volume;
    volume.fileSystem = fileSystem;
    volume.sectorsPerCluster = 1;
    volume.dataStart = 100;
    volume.clusterCount = clusters;
    for (const bool deleted : {false, true}) {
        const FileDataLocator locator = deleted
                                            ? FileDataLocator{FatFreeClusterData{first, fileSize}}
                                            : FileDataLocator{FatChainData{first, fileSize}};
        const auto plan = fat::planFatFile(volume, fat, locator);
        if (!plan) {
            continue;
        }
        std::uint64_t sectors = 0;
        for (const DataExtent& extent : plan->extents) {
            fuzz::require(extent.sector >= 100 &&
                          extent.sector + extent.sectorCount <= 100 + clusters);
            sectors += extent.sectorCount;
        }
        fuzz::require(sectors * 512 >= plan->size);
    }
    return 0;
}
