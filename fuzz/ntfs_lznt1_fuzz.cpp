// LZNT1: the output never passes the limit the caller gives.
#include <cstdlib>

#include "filesystems/ntfs/lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t limit = (std::size_t{data[0]} << 8 | data[1]) * 4;
    const auto result = qvx::ntfs::decompressLznt1(
        qvx::ByteSpan(reinterpret_cast<const std::byte*>(data + 2), size - 2), limit);
    if (result.bytes.size() > limit) {
        std::abort();
    }
    return 0;
}
