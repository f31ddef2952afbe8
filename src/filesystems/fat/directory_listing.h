// The entries of one FAT directory, named: pure over the directory's bytes (its clusters in
// chain order, so a long name that starts in an earlier sector or cluster is found).
#pragma once

#include <string>
#include <vector>

#include "core/bytes.h"
#include "filesystems/fat/dir_entry.h"

namespace qvx::fat {

struct ListedEntry {
    std::string name;  // long name or short name, UTF-8, valid
    DirEntry entry;
    std::size_t offset = 0;  // byte offset of the short entry in the directory
};

// Every file and folder entry up to the first entry that ends the directory; dot, long-name
// and volume-label entries are skipped, and so is an entry whose name fails the validity test
// (one bad entry never ends the listing).
std::vector<ListedEntry> listDirectory(ByteSpan directory, PartitionFileSystem fileSystem);

}  // namespace qvx::fat
