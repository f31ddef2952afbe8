// Data runs: every run lies inside the volume and follows the one before it.
#include <cstdlib>

#include "filesystems/ntfs/data_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::uint64_t kClusters = 1ull << 40;
    const auto list = qvx::ntfs::decodeDataRuns(
        qvx::ByteSpan(reinterpret_cast<const std::byte*>(data), size), 0, kClusters);
    std::uint64_t vcn = 0;
    for (const auto& run : list.runs) {
        if (run.vcn != vcn || run.clusters == 0 ||
            (run.lcn && (*run.lcn >= kClusters || run.clusters > kClusters - *run.lcn))) {
            std::abort();
        }
        vcn += run.clusters;
    }
    return 0;
}
