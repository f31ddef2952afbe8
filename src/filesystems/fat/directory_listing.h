// The entries of one FAT directory, named: pure over the directory's bytes (its clusters in
// chain order, so a long name that starts in an earlier sector or cluster is found).
#pragma once

#include <string>
#include <vector>

#include "core/bytes.h"
#include "filesystems/fat/dir_entry.h"

namespace qvx::fat {

struct ListedEntry {
    std::string name;  // long name or short name (a volume label: its text), UTF-8, valid
    DirEntry entry;
    std::size_t offset = 0;  // byte offset of the short entry in the directory
};

// What an entry whose first byte is 0 ends. In a directory of clusters it ends the listing;
// the FAT16 root area is read sector by sector, and there it ends only its sector: entries in
// later sectors are still listed.
enum class EndMark { EndsDirectory, EndsSector };

// Every file and folder entry, and the volume label (listed under its text like a file), up to
// the entry that ends the directory (or its sector, with EndMark::EndsSector); dot and long-name
// entries are skipped, and so is an entry whose name fails the validity test (one bad entry
// never ends the listing).
std::vector<ListedEntry> listDirectory(ByteSpan directory, PartitionFileSystem fileSystem,
                                       EndMark endMark = EndMark::EndsDirectory);

}  // namespace qvx::fat
