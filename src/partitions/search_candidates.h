// The sectors the lost-partition search tests, in ascending order, each tagged with the rule
// that made it a candidate.
//
// Rules: the first sector of head 1 of every cylinder (where the first partition of a CHS-era
// disk starts); the first sector of every cylinder from cylinder 1 on (where later partitions
// of such disks start); every multiple of 2048 sectors (today's 1 MiB alignment); and, for the
// deep search, the first sector of every track, which holds whatever head count the disk was
// partitioned with. A sector that several rules name is tested once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "partitions/chs_geometry.h"
#include "partitions/partition_entry.h"

namespace qvx {

struct SearchCandidate {
    std::uint64_t sector;
    PartitionOrigin rule;
};

class SearchCandidates {
  public:
    // `geometry` must have heads and sectors per track (see searchGeometry). Candidates lie
    // below `endSector`: the disk's size, so the last, partial cylinder is searched too.
    SearchCandidates(const ChsGeometry& geometry, std::uint64_t endSector, bool deep);

    std::optional<SearchCandidate> next();
    const std::optional<SearchCandidate>& peek() const { return next_; }

  private:
    struct Progression {
        PartitionOrigin rule;
        std::uint64_t sector;  // next value; UINT64_MAX when exhausted
        std::uint64_t step;
    };

    std::optional<SearchCandidate> advance();

    std::array<Progression, 4> progressions_;
    std::uint64_t endSector_;
    std::optional<SearchCandidate> next_;
};

}  // namespace qvx
