// Attribute list: a bounded walk whatever the entry lengths say.
#include <cstdlib>

#include "filesystems/ntfs/attribute_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto list = qvx::ntfs::parseAttributeList(
        qvx::ByteSpan(reinterpret_cast<const std::byte*>(data), size));
    if (list.entries.size() > size / 26) {
        std::abort();
    }
    return 0;
}
