#include "carving/reassembly.h"

#include <algorithm>

#include "carving/jpeg_validation.h"
#include "carving/picture_end.h"
#include "carving/picture_format.h"

namespace qvx {

namespace {

constexpr std::uint64_t sectorsFor(std::uint64_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize;
}

// The sector after each of the whole pictures that lie one after another from sector `from`
// (at most limits.followingPictures of them, none reaching past the gap's limit).
std::vector<std::uint64_t> endsOfFollowingPictures(std::uint64_t from, std::uint64_t gapEnd,
                                                   const SectorReader& read,
                                                   const ReassemblyLimits& limits) {
    std::vector<std::uint64_t> ends;
    std::uint64_t sector = from;
    while (ends.size() < limits.followingPictures && sector < gapEnd) {
        std::optional<std::uint64_t> end;
        // Read a little first and more while the picture runs on: most pictures are small.
        for (std::uint64_t count = 64; !end; count *= 2) {
            count = std::min(count, gapEnd - sector);
            const std::vector<std::byte> bytes = read(sector, static_cast<std::size_t>(count));
            if (formatOfBytes(bytes) == PictureFormat::Unknown) {
                return ends;
            }
            const StructureWalk walk = walkStructure(formatOfBytes(bytes), bytes);
            if (walk.end) {
                end = sector + sectorsFor(*walk.end);
            } else if (walk.valid < bytes.size() || bytes.size() < count * kSectorSize ||
                       sector + count >= gapEnd) {
                return ends;  // broken, or runs past what may be searched
            }
        }
        ends.push_back(*end);
        sector = *end;
    }
    return ends;
}

// Where the continuation of a picture whose first piece ends before sector `breakSector` may
// start: right after each of the whole pictures that follow, then at every sector that the
// pass collected into this picture after the break (up to `collectedEnd`, where the next
// picture starts). Sectors inside other pictures are never tried: their scans decode with
// tables like this picture's for a long way, and would cost a full decode each.
std::vector<std::uint64_t> continuationCandidates(std::uint64_t breakSector,
                                                  std::uint64_t collectedEnd,
                                                  const std::vector<std::uint64_t>& wholeEnds,
                                                  const ReassemblyLimits& limits) {
    std::vector<std::uint64_t> candidates;
    for (const std::uint64_t end : wholeEnds) {
        if (end > breakSector && candidates.size() < limits.candidatesPerBreak) {
            candidates.push_back(end);
        }
    }
    for (std::uint64_t sector = breakSector + 1;
         sector < collectedEnd && sector <= breakSector + limits.maxGapSectors &&
         candidates.size() < limits.candidatesPerBreak;
         ++sector) {
        candidates.push_back(sector);
    }
    return candidates;
}

// The picture's first `prefix` bytes followed by the sectors from `continuation`, decoded as
// far as they go; reads more while decoding runs on to the end of what was read.
std::optional<JoinedPicture> tryJoin(ByteSpan prefix, std::uint64_t firstSector,
                                     std::uint64_t continuation, const SectorReader& read,
                                     const ReassemblyLimits& limits) {
    std::size_t count = sectorsFor(limits.minJoinBytes) + 1;
    const std::size_t most =
        (limits.maxPictureBytes - std::min(limits.maxPictureBytes, prefix.size())) / kSectorSize;
    std::vector<std::byte> joined(prefix.begin(), prefix.end());
    while (true) {
        count = std::min(count, most);
        const std::vector<std::byte> more = read(continuation, count);
        joined.resize(prefix.size());
        joined.insert(joined.end(), more.begin(), more.end());
        const JpegValidation v = validateJpeg(joined);
        if (v.ended) {
            joined.resize(prefix.size() + sectorsFor(v.valid - prefix.size()) * kSectorSize);
            return JoinedPicture{
                std::move(joined),
                v.valid,
                {{firstSector, prefix.size()}, {continuation, v.valid - prefix.size()}}};
        }
        const bool ranOn = v.valid == joined.size() && more.size() == count * kSectorSize;
        if (!ranOn || v.valid < prefix.size() + std::min(limits.minJoinBytes, more.size()) ||
            count == most) {
            return std::nullopt;
        }
        count *= 2;
    }
}

}  // namespace

SectorReader sectorReader(SectorSource& source) {
    return [&source](std::uint64_t first, std::size_t count) {
        const std::uint64_t size = source.sectorCount();
        if (size != 0) {
            count = first >= size
                        ? 0
                        : static_cast<std::size_t>(std::min<std::uint64_t>(count, size - first));
        }
        std::vector<std::byte> bytes(count * kSectorSize);
        if (count > 0) {
            (void)source.readSectors(first, static_cast<std::uint32_t>(count), bytes);
        }
        return bytes;
    };
}

std::optional<JoinedPicture> joinJpegAcrossGap(ByteSpan collected, std::uint64_t firstSector,
                                               const SectorReader& read,
                                               const ReassemblyLimits& limits) {
    const JpegValidation first = validateJpeg(collected);
    if (!first.decoded || first.ended || first.valid < kSectorSize) {
        return std::nullopt;
    }
    const std::uint64_t failedIn = first.valid / kSectorSize;  // sectors before the failing one
    const std::uint64_t wholeFrom = firstSector + collected.size() / kSectorSize;
    const std::vector<std::uint64_t> wholeEnds = endsOfFollowingPictures(
        wholeFrom, firstSector + failedIn + limits.maxGapSectors, read, limits);
    for (std::uint64_t back = 0; back <= limits.breakSectorsBack && back < failedIn; ++back) {
        const std::uint64_t pieceSectors = failedIn - back;
        const ByteSpan prefix = collected.first(pieceSectors * kSectorSize);
        for (const std::uint64_t candidate :
             continuationCandidates(firstSector + pieceSectors, wholeFrom, wholeEnds, limits)) {
            if (auto joined = tryJoin(prefix, firstSector, candidate, read, limits)) {
                return joined;
            }
        }
    }
    return std::nullopt;
}

bool reassembleIfBroken(FinishedPicture& picture, const SectorReader& read,
                        const ReassemblyLimits& limits) {
    if (picture.complete) {
        return false;
    }
    auto joined = joinJpegAcrossGap(picture.bytes, picture.firstSector, read, limits);
    if (!joined) {
        return false;
    }
    picture.bytes = std::move(joined->bytes);
    picture.length = joined->length;
    picture.pieces = std::move(joined->pieces);
    picture.complete = true;
    return true;
}

}  // namespace qvx
