#include "filesystems/fat/directory_listing.h"

#include <algorithm>

namespace qvx::fat {

namespace {

// A long name takes at most 20 entries before its short entry.
constexpr std::size_t kLongNameReach = 20 * kDirEntrySize;

}  // namespace

std::vector<ListedEntry> listDirectory(ByteSpan directory, PartitionFileSystem fileSystem) {
    std::vector<ListedEntry> listed;
    for (std::size_t offset = 0; fits(directory, offset, kDirEntrySize); offset += kDirEntrySize) {
        const DirEntry entry = parseDirEntry(directory.subspan(offset, kDirEntrySize), fileSystem);
        if (entry.kind == EntryKind::End) {
            break;
        }
        if (entry.kind != EntryKind::Short) {
            continue;
        }
        const std::size_t reach = std::min(offset, kLongNameReach);
        auto name = entryName(directory.subspan(offset - reach, reach), entry);
        if (name) {
            listed.push_back({std::move(*name), entry, offset});
        }
    }
    return listed;
}

}  // namespace qvx::fat
