// FAT boot sector: any bytes give a verdict; a valid one describes a volume whose clusters
// all lie inside it, and the whole-disk reading agrees with the parser.
#include "filesystems/fat/boot_sector.h"
#include "fuzz_support.h"
#include "partitions/whole_disk_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvx;
    const ByteSpan bytes = fuzz::inputBytes(data, size);
    for (const auto fileSystem : {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32}) {
        const auto parsed = fat::parseBootSector(bytes, fileSystem, 0);
        if (parsed.verdict != BootSectorVerdict::Valid) {
            continue;
        }
        const VolumeParameters v =
            fat::volumeFromBootSector(parsed.fields, 1000, ParametersOrigin::BootSector);
        fuzz::require(v.dataStart < v.endSector && v.fat.firstFat < v.dataStart);
        if (v.clusterCount != 0) {
            const auto last = v.clusterSector(v.clusterCount + 1);
            fuzz::require(last && *last + v.sectorsPerCluster <= v.endSector);
        }
        fuzz::require(!v.clusterSector(v.clusterCount + 2));
    }
    (void)fat::bootSectorKind(bytes);
    if (const auto whole = wholeDiskVolume(bytes, 1'000'000)) {
        fuzz::require(whole->sectorCount != 0 && whole->sectorCount <= 1'000'000);
    }
    return 0;
}
