// Directory index entries: the entries of an INDX record (update sequence already applied) and
// of an $INDEX_ROOT value. Each entry names a file of the directory by record and $FILE_NAME.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/bytes.h"
#include "filesystems/ntfs/file_name.h"

namespace qvx::ntfs {

struct IndexEntry {
    std::uint64_t reference = 0;  // the file's record number and sequence
    FileName name;
};

struct IndexEntries {
    std::vector<IndexEntry> entries;
    bool damaged = false;  // an entry ran outside the node; the ones before it are kept
};

struct IndexRecord {
    std::uint64_t vcn = 0;
    IndexEntries entries;
};

// Nothing when the bytes do not start with "INDX".
std::optional<IndexRecord> parseIndexRecord(ByteSpan record);

// The entries of an $INDEX_ROOT value (its node header lies at offset 16).
IndexEntries parseIndexRoot(ByteSpan value);

}  // namespace qvx::ntfs
