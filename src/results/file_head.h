// The first bytes of a found file, read through its data plan: what a preview decodes. The
// read is bounded, so a preview never pulls a whole disk image or video into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/error.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"

namespace qvx {

struct FileHead {
    std::vector<std::byte> bytes;  // the file's first min(size, limit) bytes
    std::uint64_t fileSize = 0;
    bool cut = false;              // the file is longer than the limit: only its start was read
    bool stopped = false;          // the stop token ended the read: `bytes` holds what came first
    bool gathered = false;         // its data was gathered over free clusters by guess
    UnreadableSectors unreadable;  // sectors of the head that read as zeros
};

// Plans `file`'s data on `search`'s volume and reads its first `limit` bytes from `source`.
// An error when its data cannot be planned (outside the volume, an unreadable record).
Result<FileHead> readFileHead(SectorSource& source, const FileSystemSearch& search,
                              const FoundEntry& file, std::size_t limit, std::stop_token stop = {});

}  // namespace qvx
