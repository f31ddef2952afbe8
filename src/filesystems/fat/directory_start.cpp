/*
 * Recognises a sector that opens with "." and ".." entries, and reads both cluster numbers
 * (widened by their high halves for FAT32) along with the "." entry's date, time, size and
 * attributes.
 */
#include "filesystems/fat/directory_start.h"

namespace qvx::fat {

std::optional<DirectoryStart> readDirectoryStart(ByteSpan s, PartitionFileSystem fileSystem) {
    if (!fits(s, 0, 64) || !hasText(s, 0, ". ") || !hasText(s, 32, ".. ")) {
        return std::nullopt;
    }
    const bool fat32 = fileSystem == PartitionFileSystem::Fat32;
    DirectoryStart d;
    d.selfCluster = le16(s, 26) | (fat32 ? std::uint32_t{le16(s, 20)} << 16 : 0);
    d.parentCluster = le16(s, 58) | (fat32 ? std::uint32_t{le16(s, 52)} << 16 : 0);
    d.time = le16(s, 22);
    d.date = le16(s, 24);
    d.size = le32(s, 28);
    d.attr = u8(s, 11);
    return d;
}

}  // namespace qvx::fat
