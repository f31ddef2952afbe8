// Where an NTFS file's bytes lie, as the shared file-data plan: extents along its runs (sparse
// runs and the part past the initialized size as zeros), or, for resident and compressed data,
// the bytes themselves.
#pragma once

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_data.h"
#include "filesystems/file_data_locator.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

// Compressed data is decompressed into the plan; above this size it is refused rather than
// held in memory whole.
inline constexpr std::uint64_t kLargestInlineFile = std::uint64_t{256} << 20;

// The plan for an NtfsRunsData or NtfsResidentData locator (NoFileData: an empty plan). An
// encrypted stream is an error for that file only.
Result<FileDataPlan> planNtfsFile(SectorSource& source, const VolumeParameters& volume,
                                  const FileDataLocator& locator);

}  // namespace qvx::ntfs
