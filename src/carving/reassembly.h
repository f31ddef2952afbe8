// Joining a JPEG that a carving pass found broken at a sector boundary with its continuation
// further on the disk (bifragment gap carving).
//
// A picture written into a full card often lies in two pieces with something else between
// them: another whole picture, data of a deleted file, zeros. The pass collects the first
// piece and cuts it where decoding fails. Here the continuation is looked for after that
// break: first right after each of the next whole pictures, then at every sector the pass
// collected into the picture after the break, up to a distance. A join is accepted only when the
// picture decodes through it for a minimum number of bytes and then decodes to its end marker;
// otherwise the picture stays as the pass left it, cut and incomplete. The work per break is
// bounded by the limits below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "carving/carved_picture.h"
#include "core/bytes.h"
#include "core/sector_source.h"

namespace qvx {

// How much searching one broken picture may cost; the one place these bounds are set.
struct ReassemblyLimits {
    // Sector boundaries before the one where decoding failed that may be the real break
    // (decoding can run on a little way into bytes that are not the picture's).
    std::size_t breakSectorsBack = 2;
    // Whole pictures after the break whose ends are tried as continuations first.
    std::size_t followingPictures = 2;
    // Continuations tried per break, and how far (sectors) past the break they may start
    // (the whole pictures searched for their ends included).
    std::size_t candidatesPerBreak = 64;
    std::uint64_t maxGapSectors = 16384;
    // Bytes the picture must decode through past the join before the rest is read.
    std::size_t minJoinBytes = 1024;
    // The largest joined picture read.
    std::size_t maxPictureBytes = std::size_t{32} << 20;
};

inline constexpr ReassemblyLimits kReassemblyLimits{};

// Reads `count` sectors from sector `first` of the source; fewer bytes (or none) where the
// source ends or cannot be read.
using SectorReader = std::function<std::vector<std::byte>(std::uint64_t first, std::size_t count)>;

// A reader over `source`, cut at its end when it knows its size; sectors that cannot be read
// come back as zeros (where decoding then stops).
SectorReader sectorReader(SectorSource& source);

struct JoinedPicture {
    std::vector<std::byte> bytes;  // both pieces' sectors, the second up to the end marker's
    std::size_t length = 0;        // up to and including the end marker
    std::vector<PicturePiece> pieces;
};

// The JPEG whose collected sectors start at sector `firstSector` and hold `collected` (whole
// sectors, as the pass gathered them), joined with its continuation; nothing when no
// continuation is proved by decoding, or when the picture is whole or not a decodable JPEG.
std::optional<JoinedPicture> joinJpegAcrossGap(ByteSpan collected, std::uint64_t firstSector,
                                               const SectorReader& read,
                                               const ReassemblyLimits& limits = kReassemblyLimits);

// Replaces an incomplete JPEG by its join when one is proved: bytes, length and pieces, and
// marks it complete. Other pictures are left as they are. True when it joined.
bool reassembleIfBroken(FinishedPicture& picture, const SectorReader& read,
                        const ReassemblyLimits& limits = kReassemblyLimits);

}  // namespace qvx
