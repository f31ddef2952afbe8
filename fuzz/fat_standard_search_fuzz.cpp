// The whole Standard Search of a FAT volume over an in-memory disk: any disk ends in a tree or
// a clear error, and every listed file's data plan stays on the disk's volume.
#include "core/memory_sector_source.h"
#include "filesystems/fat/fat_standard_search.h"
#include "filesystems/plan_file_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvx;
    std::vector<std::byte> disk(reinterpret_cast<const std::byte*>(data),
                                reinterpret_cast<const std::byte*>(data) + size);
    disk.resize((disk.size() + 511) / 512 * 512 + 512);
    MemorySectorSource source(std::move(disk));
    const std::uint64_t sectors = source.sectorCount();
    for (const auto fileSystem : {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32}) {
        auto search =
            fat::standardFatSearch(source, {fileSystem, 0, sectors}, silentObserver(), {});
        if (!search) {
            continue;
        }
        for (const TreeNode& node : search->tree.nodes()) {
            fuzz::require(node.id == 0 || node.parent < node.id);
            for (const FoundEntry& file : node.files) {
                const auto plan = planFileData(source, *search, file);
                if (plan) {
                    for (const DataExtent& extent : plan->extents) {
                        fuzz::require(extent.sector >= search->active.volume.dataStart);
                    }
                }
            }
        }
    }
    return 0;
}
