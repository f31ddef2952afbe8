// Joining a JPEG, PNG, GIF or TIFF that a carving pass found broken at a block boundary with the
// pieces that continue it elsewhere on the disk.
//
// A picture written into a full or long-used card often lies in pieces with something else
// between them: another whole picture, data of a deleted file, zeros, another picture's
// pieces, a file system's own blocks. The pass collects the first piece and cuts it where
// decoding fails. Here the continuation is looked for from the block where decoding failed
// (or a few blocks before it: decoding can run on a little way into bytes that are not the
// picture's): first right after each whole picture that follows, then at every block that may
// hold picture data, nearest first, after the break and before the picture's first sector
// (pieces stored in reverse order). A join is followed when the picture decodes through it for
// a minimum number of bytes; where decoding fails again, the next piece is looked for the same
// way, so pieces of two pictures that alternate are taken one after another. The picture is
// joined only when its decoding reaches its end marker through all the pieces; otherwise it
// stays as the pass left it, cut and incomplete. The work per picture is bounded by the limits
// below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "carving/carved_picture.h"
#include "carving/jpeg_validation.h"
#include "core/bytes.h"
#include "core/sector_source.h"

namespace qvx {

// How much searching one broken picture may cost; the one place these bounds are set.
struct ReassemblyLimits {
    // Block boundaries before the one where decoding failed that may be the real break.
    std::size_t breakBlocksBack = 2;
    // ... and how far back a break may lie in a TIFF strip whose coding tells a wrong byte
    // only some way after it (Deflate, at its checksum at the latest).
    std::size_t stripBreakBlocksBack = 16;
    // Continuations tried per break (blocks that may hold picture data, each decoded), and how
    // far (sectors) they are looked for block by block: after the break, and before the
    // picture's start.
    std::size_t candidatesPerBreak = 64;
    std::uint64_t searchSectors = 2048;
    // How far (sectors) the whole pictures that follow a break are walked to the block after
    // them: a camera's photo of several megabytes is the usual gap.
    std::uint64_t picturesGapSectors = 65536;
    // Bytes the picture must decode through past a join before the join is followed; a join
    // inside a TIFF's Deflate strip, up to the strip's checksum, as far as this.
    std::size_t minJoinBytes = 1024;
    std::size_t checksumJoinBytes = std::size_t{256} << 10;
    // Pieces one picture may be joined from; joins tried for one picture in all, and bytes
    // decoded for it in all (a JPEG's tries are decoded from their break, a PNG's or GIF's
    // from the picture's start).
    std::size_t maxPieces = 16;
    std::size_t triesPerPicture = 1024;
    std::uint64_t decodedBytesPerPicture = std::uint64_t{64} << 20;
    // The largest joined picture read.
    std::size_t maxPictureBytes = std::size_t{32} << 20;
};

inline constexpr ReassemblyLimits kReassemblyLimits{};

// A JPEG's decoding so far, with its trail: to be taken up with more of its bytes.
struct JpegDecodingSoFar {
    JpegDecoding decoding;
    JpegDcTrail trail;
};

// How far a picture that starts in the searched sectors goes: up to its end when `whole`; else
// its first piece, or (`ranOut`) the sectors read of it while it was still valid.
struct WalkedPicture {
    std::uint64_t sectors = 0;
    bool whole = false;
    bool ranOut = false;
    std::uint64_t bytes = 0;  // up to and including its end, when whole; read, when it ran out
    // A JPEG that ran out: its decoding of the bytes read.
    std::shared_ptr<const JpegDecodingSoFar> decoding;
};

// The pictures walked so far by their first sector, kept across the breaks of one search (the
// same pictures follow many breaks, and walking one decodes it). Those that ran out are kept
// only with their decoding, to be taken up when more is read of them.
using WalkedPictures = std::map<std::uint64_t, WalkedPicture>;

// The blocks a file's pieces are stored in: single sectors, or the clusters of the file
// system the range belongs to (`sectors` per block, the first at sector `origin`).
struct BlockGrid {
    std::uint64_t origin = 0;
    std::uint64_t sectors = 1;

    bool startsBlock(std::uint64_t sector) const {
        return sector >= origin && (sector - origin) % sectors == 0;
    }
    // The first sector of the block that holds `sector` (itself before the first block).
    std::uint64_t blockStart(std::uint64_t sector) const {
        return sector < origin ? sector : sector - (sector - origin) % sectors;
    }
};

// Reads `count` sectors from sector `first` of the source and appends them to `into`; fewer
// (or none) where the range searched or the source ends. Appending lets one buffer serve many
// reads: a search reads megabytes of pictures in turn, and fresh pages for each cost more
// than the reading.
using SectorFetch =
    std::function<void(std::uint64_t first, std::size_t count, std::vector<std::byte>& into)>;

// The `count` sectors from sector `first`, as `read` gives them, in a buffer of their own.
std::vector<std::byte> fetchSectors(const SectorFetch& read, std::uint64_t first,
                                    std::size_t count);

// A reader over the sectors [rangeStart, rangeEnd) of `source` (cut at its end when it knows
// its size): a continuation is never looked for outside the range the user chose. Sectors
// that cannot be read end what is returned.
SectorFetch sectorFetch(SectorSource& source, std::uint64_t rangeStart = 0,
                        std::uint64_t rangeEnd = UINT64_MAX);

struct JoinedPicture {
    std::vector<std::byte> bytes;  // the pieces' sectors, the last up to the end marker's
    std::size_t length = 0;        // up to and including the end marker
    std::vector<PicturePiece> pieces;
};

// The JPEG a pass decoded last to measure it, kept for its join: a picture found broken is
// then decoded on from a little before its break, not from its start again.
class MeasuredJpeg {
  public:
    // What validateJpeg tells of `bytes`, the picture collected from sector `first`; taken up
    // from `before` when given (a decoding of the first of these bytes).
    JpegValidation measure(std::uint64_t first, ByteSpan bytes,
                           const JpegDecodingSoFar* before = nullptr) {
        first_ = first;
        decoding_ = before != nullptr ? before->decoding : JpegDecoding();
        trail_ = before != nullptr ? before->trail : JpegDcTrail();
        return decoding_->validate(bytes, &trail_);
    }

    // The decoding of the picture at sector `first` taken back to its first `size` bytes (see
    // JpegDecoding::rewind), with its trail; nothing when none is kept for that picture or it
    // cannot go back that far. What it gives is no longer kept.
    std::optional<std::pair<JpegDecoding, JpegDcTrail>> takeUpTo(std::uint64_t first,
                                                                 std::size_t size) {
        if (!decoding_ || first_ != first || !decoding_->rewind(size)) {
            return std::nullopt;
        }
        auto taken = std::make_pair(std::move(*decoding_), std::move(trail_));
        decoding_.reset();
        return taken;
    }

  private:
    std::uint64_t first_ = 0;
    std::optional<JpegDecoding> decoding_;
    JpegDcTrail trail_;
};

// Joins the broken pictures of one pass. Sectors that a joined picture took, and the valid
// first pieces of pictures it could not complete, are claimed: no later picture takes them.
class Reassembler {
  public:
    explicit Reassembler(SectorFetch read, BlockGrid grid = {},
                         const ReassemblyLimits& limits = kReassemblyLimits);

    // Sectors that are never a continuation (those of files a live file system owns).
    void excludeSectors(std::function<bool(std::uint64_t sector)> excluded);

    // Where the range holds several volumes (a whole disk's partitions): the blocks of the
    // volume a picture starts in, or nothing outside them (the grid given is used there).
    void gridsByVolume(std::function<std::optional<BlockGrid>(std::uint64_t sector)> gridAt);

    // The JPEG, PNG, GIF or TIFF whose collected sectors start at sector `firstSector` and hold
    // `collected` (whole sectors, as the pass gathered them), joined with its continuations;
    // nothing when no chain of pieces is proved by decoding to its end, or when the picture is
    // whole or of another format. `validBefore`, when known, is how far the picture's bytes
    // were found valid (it spares decoding them twice).
    // `measured`, when given, may hold the pass's decoding of these bytes (then not decoded
    // again up to near the break).
    std::optional<JoinedPicture> join(ByteSpan collected, std::uint64_t firstSector,
                                      std::optional<std::size_t> validBefore = std::nullopt,
                                      MeasuredJpeg* measured = nullptr);

    // Replaces an incomplete JPEG, PNG, GIF or TIFF by its join when one is proved: bytes, length
    // and pieces, and marks it complete. Other pictures are left as they are. True when it joined.
    bool reassemble(FinishedPicture& picture, MeasuredJpeg* measured = nullptr);

    // Whether the `sectors` from `first` (a picture after the broken ones, as far as its
    // structure goes) may hold a piece of another picture, so that only decoding tells where
    // it ends: they overlap sectors a joined picture took, or lie within reach of a broken
    // picture that could not be joined (its pieces may be anywhere there). Elsewhere the
    // pieces of every broken picture so far are known and none is among them.
    bool mayHoldPieces(std::uint64_t first, std::uint64_t sectors) const;

    // The length of the picture starting at sector `first` when a search for a continuation
    // already decoded it whole (a JPEG or GIF decoded to its end; others walked to it).
    std::optional<std::uint64_t> wholeLength(std::uint64_t first) const;
    // A search's decoding of the JPEG starting at sector `first` as far as it read it, when it
    // ran out of what it read.
    const JpegDecodingSoFar* decodingSoFar(std::uint64_t first) const;

  private:
    void claim(std::uint64_t first, std::uint64_t count);
    bool claimed(std::uint64_t sector) const;
    // The first claimed sector in [from, to), or `to`.
    std::uint64_t firstClaimed(std::uint64_t from, std::uint64_t to) const;

    SectorFetch read_;
    BlockGrid grid_;
    ReassemblyLimits limits_;
    std::function<bool(std::uint64_t)> excluded_;
    std::function<std::optional<BlockGrid>(std::uint64_t)> gridAt_;
    std::map<std::uint64_t, std::uint64_t> claims_;  // first sector -> end
    // The end of the reach of the broken pictures that could not be joined.
    std::uint64_t unjoinedReach_ = 0;
    WalkedPictures walked_;
    std::vector<std::byte> walkBuffer_;  // the pictures after a break, each in turn
};

// One picture joined on its own (no claims of others), as a pass over sectors would.
std::optional<JoinedPicture> joinAcrossGaps(ByteSpan collected, std::uint64_t firstSector,
                                            const SectorFetch& read,
                                            const ReassemblyLimits& limits = kReassemblyLimits);

}  // namespace qvx
