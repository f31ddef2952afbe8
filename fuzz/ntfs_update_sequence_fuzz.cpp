// Update sequence: only the last two bytes of a 512-byte stride may change.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filesystems/ntfs/update_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::byte> record(size);
    if (size != 0) {
        std::memcpy(record.data(), data, size);
    }
    qvx::ntfs::applyUpdateSequence(record, size % 2 == 0 ? "FILE" : "INDX");
    for (size_t i = 0; i < size; ++i) {
        if (i % 512 < 510 && record[i] != std::byte{data[i]}) {
            std::abort();
        }
    }
    return 0;
}
