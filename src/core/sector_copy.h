// Copying a run of a source's sectors into a file being saved: a found picture, a recovered
// file's extent.
//
// Where the source reads a plain file or device by descriptor (an image file, a block device
// opened read-only), each piece is copied in the kernel, from the page cache straight into the
// file, without passing through the program. A piece (or the rest of one) the kernel could not
// copy, an unreadable sector in it say, is read and written the ordinary way: sectors that
// cannot be read are saved as zeros and noted, the same bytes either way.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/error.h"
#include "core/output_folder.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

// Hears the length of each piece once it is in the file; an Error it gives ends the copy.
using PieceCopied = std::function<Status(std::uint64_t bytes)>;

// Appends `bytes` bytes from the start of sector `first` of `source` to `file`: pieces of a few
// megabytes copied in the kernel, or pieces of `buffer` (whole sectors, at least one) read into
// it and written. An Error when a write fails or `pieceCopied` gives one; the caller then
// abandons the file.
Status copySectorsToFile(SectorSource& source, std::uint64_t first, std::uint64_t bytes,
                         OutputFile& file, std::span<std::byte> buffer,
                         UnreadableSectors& unreadable, const PieceCopied& pieceCopied = {});

}  // namespace qvx
