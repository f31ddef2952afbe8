// Writing a run of a disk's bytes out to a file: how a found picture is saved or opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>

#include "core/error.h"
#include "core/sector_source.h"

namespace qvx {

// Writes `length` bytes of `source`, starting at the first byte of `firstSector`, to `file`
// (created, or replaced when it exists). The sectors are read in runs through the source;
// a sector that cannot be read is written as zeros, as every reader of damaged media gets it.
// An Error names the file when it cannot be written, or when the run goes past the end of
// the source. A stop request gives ErrorCode::Cancelled. A copy that is not finished, stopped
// or failed, is removed.
Status copySectorsToFile(SectorSource& source, std::uint64_t firstSector, std::uint64_t length,
                         const std::filesystem::path& file, std::stop_token stop = {});

}  // namespace qvx
