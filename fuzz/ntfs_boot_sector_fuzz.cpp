// NTFS boot sector: any 512 bytes give a verdict; a valid one has sizes the walkers can use.
#include <cstdlib>

#include "filesystems/ntfs/boot_sector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qvx;
    using namespace qvx::ntfs;
    const auto parse =
        parseBootSector(qvx::ByteSpan(reinterpret_cast<const std::byte*>(data), size));
    if (parse.verdict == BootSectorVerdict::Valid &&
        (parse.fields.clusterBytes == 0 || parse.fields.clusterBytes > kLargestCluster ||
         parse.fields.mftCluster >= parse.fields.clusterCount())) {
        std::abort();
    }
    return 0;
}
