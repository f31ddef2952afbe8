/*
 * Walks a directory's bytes 32 at a time, parsing each entry and naming the listable ones, with up
 * to 20 entries before each one passed as long-name context. An End entry either stops the walk
 * or, with EndsSector, jumps to the next sector boundary.
 */
#include "filesystems/fat/directory_listing.h"

#include <algorithm>

#include "core/sector_source.h"

namespace qvx::fat {

namespace {

// A long name takes at most 20 entries before its short entry.
constexpr std::size_t kLongNameReach = 20 * kDirEntrySize;

bool isListed(const DirEntry& entry) {
    return entry.kind == EntryKind::Short ||
           (entry.kind == EntryKind::VolumeLabel && !entry.isFolder());
}

}  // namespace

std::vector<ListedEntry> listDirectory(ByteSpan directory, PartitionFileSystem fileSystem,
                                       EndMark endMark) {
    std::vector<ListedEntry> listed;
    std::size_t offset = 0;
    while (fits(directory, offset, kDirEntrySize)) {
        const DirEntry entry = parseDirEntry(directory.subspan(offset, kDirEntrySize), fileSystem);
        if (entry.kind == EntryKind::End) {
            if (endMark == EndMark::EndsDirectory) {
                break;
            }
            // An End at offset 96 jumps to 512, the start of the next sector.
            offset = (offset / kSectorSize + 1) * kSectorSize;
            continue;
        }
        if (isListed(entry)) {
            // Near the start fewer than 20 entries precede, so the context shrinks to what exists
            // and the subspan never begins before 0.
            const std::size_t reach = std::min(offset, kLongNameReach);
            auto name = entryName(directory.subspan(offset - reach, reach), entry);
            if (name) {
                listed.push_back({std::move(*name), entry, offset});
            }
        }
        offset += kDirEntrySize;
    }
    return listed;
}

}  // namespace qvx::fat
