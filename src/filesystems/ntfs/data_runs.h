// Data runs (mapping pairs) of a non-resident attribute: where each stretch of clusters lies.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/bytes.h"

namespace qvx::ntfs {

struct DataRun {
    std::uint64_t vcn = 0;             // first cluster of the stream that the run holds
    std::uint64_t clusters = 0;        // length
    std::optional<std::uint64_t> lcn;  // first cluster on the volume; none for a sparse run
};

struct DataRunList {
    std::vector<DataRun> runs;
    // A field too wide, a zero or negative length, or a run outside the volume: the runs
    // before it are kept.
    bool damaged = false;

    std::uint64_t clusters() const {
        return runs.empty() ? 0 : runs.back().vcn + runs.back().clusters - runs.front().vcn;
    }
};

// Decodes mapping pairs whose first run holds cluster `firstVcn` of the stream. Runs must lie
// inside a volume of `volumeClusters` clusters (0: not checked).
DataRunList decodeDataRuns(ByteSpan mappingPairs, std::uint64_t firstVcn,
                           std::uint64_t volumeClusters);

}  // namespace qvx::ntfs
