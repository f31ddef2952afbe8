// Writing a run of a disk's bytes out to a file: how a found picture is saved or opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string_view>

#include "core/error.h"
#include "core/output_folder.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

struct SectorCopy {
    SavedFile file;                // the name the copy got (a numbered one if `name` was taken)
    UnreadableSectors unreadable;  // sectors written as zeros because they could not be read
};

// Writes `length` bytes of `source`, starting at the first byte of `firstSector`, into a new
// file `name` of `folder`, through the one writer: no link is followed and no file replaced.
// The sectors are read in runs through the source; a sector that cannot be read is written as
// zeros, as every reader of damaged media gets it, and is told in the result. An Error names
// the file when it cannot be written, or when the run goes past the end of the source. A stop
// request gives ErrorCode::Cancelled. A copy that is not finished, stopped or failed, is
// removed.
Result<SectorCopy> copySectors(SectorSource& source, std::uint64_t firstSector,
                               std::uint64_t length, const OutputFolder& folder,
                               std::string_view name, std::stop_token stop = {});

// The same into `file`: its folder must exist; when the name is taken the copy gets the next
// free numbered name beside it (the result's file.name).
Result<SectorCopy> copySectorsToFile(SectorSource& source, std::uint64_t firstSector,
                                     std::uint64_t length, const std::filesystem::path& file,
                                     std::stop_token stop = {});

}  // namespace qvx
