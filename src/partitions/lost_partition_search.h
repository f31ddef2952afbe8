// The lost-partition search: looks for FAT16, FAT32 and NTFS boot sectors where partitions
// usually begin and appends each one not listed yet to the disk's partition list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/sector_source.h"
#include "partitions/chs_geometry.h"
#include "partitions/disk_partition_table.h"

namespace qvx {

struct PartitionSearchRequest {
    // The disk's geometry as reported (see searchGeometry for how it is used).
    ChsGeometry geometry;
    // Also test the first sector of every track.
    bool deep = false;
};

// `found` counts the partitions appended; `unreadable` the candidate runs' sectors that could
// not be read (tested as zeros); `stopped` whether the stop token ended the search.
struct PartitionSearchOutcome : StepOutcome {
    std::uint64_t candidatesTested = 0;
    std::uint64_t readRequests = 0;
    bool tableFull = false;  // the list reached DiskPartitionTable::kMaxPartitions
};

// Called on the searching thread with each partition right after it was appended.
using FoundPartitionCallback = std::function<void(const PartitionEntry&)>;

// Candidates at most this far apart are read in one request, up to kMaxSearchRunSectors per
// request. Kept within a page: reading the 62 sectors between two track starts to save a
// request made the deep search about 2.7 times slower on an image in the page cache
// (bench/find_partitions.sh), and the standard search's candidates lie thousands of sectors
// apart.
inline constexpr std::uint64_t kSearchReadGapSectors = 8;
inline constexpr std::uint64_t kMaxSearchRunSectors = 1024;

// Searches the whole of `source` (its sector count; the geometry's capacity when that is
// unknown) in ascending sector order. Progress goes to `observer` with the bar text
// "Completed "; `stop` is checked between reads, and what was appended stays. `table` belongs
// to the calling thread for the duration of the search: show found partitions from
// `onFound`, not by reading `table` from another thread.
PartitionSearchOutcome searchLostPartitions(SectorSource& source,
                                            const PartitionSearchRequest& request,
                                            DiskPartitionTable& table,
                                            FoundSink<PartitionEntry>& sink,
                                            EngineObserver& observer, std::stop_token stop);
PartitionSearchOutcome searchLostPartitions(SectorSource& source,
                                            const PartitionSearchRequest& request,
                                            DiskPartitionTable& table, EngineObserver& observer,
                                            std::stop_token stop,
                                            const FoundPartitionCallback& onFound = {});

}  // namespace qvx
