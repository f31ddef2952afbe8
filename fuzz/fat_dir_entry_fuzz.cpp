// FAT directory listing with long names: any bytes list only entries with valid names, each
// at a 32-byte offset inside the directory.
#include "filesystems/fat/directory_listing.h"
#include "filesystems/name_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvx;
    const ByteSpan bytes = fuzz::inputBytes(data, size);
    for (const auto fileSystem : {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32}) {
        for (const auto& listed : fat::listDirectory(bytes, fileSystem)) {
            fuzz::require(isValidName(listed.name));
            fuzz::require(listed.offset % 32 == 0 && listed.offset + 32 <= bytes.size());
        }
    }
    return 0;
}
