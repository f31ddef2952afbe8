// Analysis of the Advance FAT scan: any boot-sector and directory rows end with every
// directory assigned to an identified file system or to none (-1), never to a number that
// was not handed out.
#include "filesystems/fat/advance_search.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvx;
    const ByteSpan bytes = fuzz::inputBytes(data, size);
    fat::AdvanceScan scan;
    std::size_t at = 0;
    for (; at + 16 <= size && at < 256; at += 16) {
        BootSectorRow row;
        row.sector = le32(bytes, at);
        row.sectorsPerCluster = 1u << (u8(bytes, at + 4) % 8);
        row.cluster0Start = static_cast<std::int32_t>(le32(bytes, at + 5));
        row.totalSectors = le32(bytes, at + 9);
        scan.bootSectors.push_back(row);
    }
    for (; at + 12 <= size; at += 12) {
        scan.directories.push_back(
            {le32(bytes, at), le32(bytes, at + 4), le32(bytes, at + 8), 0, 0, 0, 0});
    }
    const auto identified =
        fat::analyseFileSystems(scan, PartitionFileSystem::Fat16, silentObserver());
    for (const DirectoryClusterRow& dir : scan.directories) {
        fuzz::require(
            dir.fileSystem == -1 ||
            (dir.fileSystem >= 1 && static_cast<std::size_t>(dir.fileSystem) <= identified.size()));
    }
    return 0;
}
