// Reads bytes of a non-resident NTFS stream (the MFT itself, an attribute list, a file's data)
// through its runs: sparse runs and clusters past the runs read as zeros.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/file_data_locator.h"
#include "filesystems/ntfs/data_runs.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

// The largest single read a stream read issues (4 MiB); longer pieces take several.
inline constexpr std::uint32_t kMostSectorsPerRead = 8192;

class StreamReader {
  public:
    StreamReader(SectorSource& source, const VolumeParameters& volume,
                 std::span<const NtfsDataRun> runs, UnreadableSectors& unreadable)
        : source_(source), volume_(volume), runs_(runs), unreadable_(unreadable) {}

    // Fills `out` with the stream's bytes from `offset`. False when a sector could not be read
    // (it reads as zeros and is noted).
    bool read(std::uint64_t offset, std::span<std::byte> out);

  private:
    bool readVolumeBytes(std::uint64_t volumeByte, std::span<std::byte> out);

    SectorSource& source_;
    const VolumeParameters& volume_;
    std::span<const NtfsDataRun> runs_;
    UnreadableSectors& unreadable_;
    std::vector<std::byte> scratch_;
};

// The shared run list (contiguous, sparse runs flagged) of decoded runs.
std::vector<NtfsDataRun> toLocatorRuns(const std::vector<DataRun>& runs);

}  // namespace qvx::ntfs
