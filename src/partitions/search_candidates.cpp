/*
 * Merges one progression of sector numbers per search rule into a single ascending stream. The
 * constructor computes the first candidate, and each call of next returns the pending one and
 * computes the one after it, so peek shows what next will return.
 */
#include "partitions/search_candidates.h"

#include <algorithm>

namespace qvx {

namespace {

constexpr std::uint64_t kExhausted = UINT64_MAX;
constexpr std::uint64_t kMiBSectors = 2048;

}  // namespace

SearchCandidates::SearchCandidates(const ChsGeometry& geometry, std::uint64_t endSector, bool deep)
    : progressions_{{
          {PartitionOrigin::CylinderHead1, geometry.sectorsPerTrack, geometry.sectorsPerCylinder()},
          {PartitionOrigin::CylinderHead0, geometry.sectorsPerCylinder(),
           geometry.sectorsPerCylinder()},
          {PartitionOrigin::MiBAligned, 0, kMiBSectors},
          {PartitionOrigin::TrackStart, deep ? 0 : kExhausted, geometry.sectorsPerTrack},
      }},
      endSector_(endSector) {
    for (auto& progression : progressions_) {
        // A zero step would repeat one sector forever.
        if (progression.step == 0 || progression.sector >= endSector_) {
            progression.sector = kExhausted;
        }
    }
    next_ = advance();
}

std::optional<SearchCandidate> SearchCandidates::next() {
    auto current = next_;
    if (current) {
        next_ = advance();
    }
    return current;
}

// The smallest pending value wins; on a tie the rule listed first names the candidate, and
// every progression at that value moves on.
std::optional<SearchCandidate> SearchCandidates::advance() {
    // min_element returns the first of equal values, so array order breaks ties: with 63 sectors
    // per track, sector 63 is both head 1 of cylinder 0 and a track start, and it is named
    // CylinderHead1.
    const auto lowest = std::min_element(
        progressions_.begin(), progressions_.end(),
        [](const Progression& a, const Progression& b) { return a.sector < b.sector; });
    if (lowest->sector == kExhausted) {
        return std::nullopt;
    }
    const SearchCandidate candidate{lowest->sector, lowest->rule};
    for (auto& progression : progressions_) {
        if (progression.sector != candidate.sector) {
            continue;
        }
        // Compares the step with the room left instead of adding first, so the sum can never wrap:
        // with endSector 5000, the 1 MiB progression at 4096 ends, since 2048 >= 904.
        const bool pastEnd = progression.step >= endSector_ - progression.sector;
        progression.sector = pastEnd ? kExhausted : progression.sector + progression.step;
    }
    return candidate;
}

}  // namespace qvx
