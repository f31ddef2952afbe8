// A whole disk in memory given to the NTFS Standard Search, then to the Advance Search, and
// every file found planned: whatever the sectors hold, both end with a value.
#include <cstring>
#include <vector>

#include "core/memory_sector_source.h"
#include "filesystems/ntfs/ntfs_advance_search.h"
#include "filesystems/ntfs/ntfs_file_plan.h"
#include "filesystems/ntfs/ntfs_standard_search.h"

namespace {

void planEveryFile(qvx::SectorSource& source, const qvx::FileSystemSearch& search) {
    for (const qvx::TreeNode& node : search.tree.nodes()) {
        for (const qvx::FoundEntry& file : node.files) {
            // Plans of large compressed files are refused, so this stays small.
            (void)qvx::ntfs::planNtfsFile(source, search.active.volume, file.data);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qvx;
    std::vector<std::byte> bytes((size + kSectorSize - 1) / kSectorSize * kSectorSize);
    if (size != 0) {
        std::memcpy(bytes.data(), data, size);
    }
    MemorySectorSource source(std::move(bytes));
    const std::uint64_t sectors = source.sectorCount();
    if (const auto search = ntfs::standardNtfsSearch(source, 0, sectors, silentObserver(), {})) {
        planEveryFile(source, *search);
    }
    if (const auto advance = ntfs::advanceNtfsSearch(source, 0, sectors, silentObserver(), {})) {
        for (std::size_t n = 1; n <= advance->fileSystems.size(); ++n) {
            planEveryFile(source, ntfs::advanceNtfsTree(*advance, n, silentObserver()));
        }
    }
    return 0;
}
