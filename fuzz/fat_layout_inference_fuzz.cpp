// Layout inference from directory positions: whatever pairs arrive, a layout it gives has a
// cluster size the FAT knows and a data area inside the partition.
#include "filesystems/fat/layout_inference.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvx;
    const ByteSpan bytes = fuzz::inputBytes(data, size);
    fat::LayoutInference inference;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        const auto geometry = inference.add({le32(bytes, at), le32(bytes, at + 4) & 0x0FFFFFFF});
        if (!geometry) {
            continue;
        }
        const std::uint32_t k = geometry->sectorsPerCluster;
        fuzz::require(k != 0 && k <= 128 && (k & (k - 1)) == 0);
        for (const auto fileSystem : {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32}) {
            const auto volume = fat::layoutFromGeometry(fileSystem, 0, 1u << 30, 32, *geometry);
            if (volume) {
                fuzz::require(volume->dataStart < (1u << 30));
                fuzz::require(volume->fat.secondFat + volume->fat.sectorsPerFat <=
                              volume->dataStart);
            }
        }
    }
    return 0;
}
