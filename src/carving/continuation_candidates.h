// Where the next piece of a broken JPEG, PNG, GIF or TIFF may start, best first.
//
// Only the first block of a piece is looked at here; decoding proves or refutes each one. A
// block is not a candidate when it cannot be entropy-coded data: it repeats one value, holds a
// marker that no scan contains (a picture's start, an application segment, a frame), or is a
// block of ascending 32-bit block numbers (the indirect blocks ext2/3 store among a file's
// data). Pictures that start in the searched sectors are walked: the block after each whole
// one is the likeliest continuation (the gap holds another picture), and no block inside one
// is a candidate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "carving/reassembly.h"
#include "core/bytes.h"

namespace qvx {

// Whether one sector (the first of a block) may begin a piece of a JPEG's entropy-coded data.
bool mayContinueJpeg(ByteSpan sector);
// Whether it may begin a piece of any picture's data (a PNG's compressed stream): what no file
// system leaves in a file's data, a run of one value, or block numbers.
bool mayContinueAny(ByteSpan sector);

// Whether one sector is a run of ascending 32-bit block numbers followed by zeros, as a file
// system's indirect block is.
bool looksLikeBlockNumbers(ByteSpan sector);

struct CandidateSearch {
    std::uint64_t forwardFrom = 0;  // the earliest break: blocks after it are searched
    std::uint64_t backwardTo = 0;   // the picture's first sector: blocks before it are searched
    std::function<bool(std::uint64_t sector)> unavailable;  // claimed, or already in the chain
    std::function<bool(ByteSpan sector)> mayContinue;       // mayContinueJpeg, mayContinueAny
    WalkedPictures* walked = nullptr;                       // when the search keeps them
};

struct Candidates {
    std::vector<std::uint64_t> afterWholePictures;  // forward, in disk order
    std::vector<std::uint64_t> forward;             // nearest first
    std::vector<std::uint64_t> backward;            // nearest first
};

Candidates continuationCandidates(const CandidateSearch& search, const SectorFetch& read,
                                  const BlockGrid& grid, const ReassemblyLimits& limits);

// The blocks after the whole pictures that follow a break (each picture within a few blocks
// of the break or of the picture before), found by reading each picture only as far as its
// end, a few pictures at a time: the nearest are the likeliest continuations, and a search that
// proves one of them need not walk further.
class PicturesAfterBreak {
  public:
    // `search`, `read` and `grid` are used by each call: they must outlive this. `buffer` holds
    // each picture's bytes in turn: one kept across searches spares fresh pages for each.
    PicturesAfterBreak(const CandidateSearch& search, const SectorFetch& read,
                       const BlockGrid& grid, const ReassemblyLimits& limits,
                       std::vector<std::byte>& buffer);

    // The blocks after the next few whole pictures, in disk order; none once a picture is not
    // whole, no picture starts near the end of the last, or the walk is out of reach.
    std::vector<std::uint64_t> next();

  private:
    const CandidateSearch& search_;
    const SectorFetch& read_;
    const BlockGrid& grid_;
    std::uint64_t reach_;
    std::optional<std::uint64_t> from_;  // where the next picture is looked for; none: done
    std::size_t followed_ = 0;
    std::vector<std::byte>& bytes_;  // the picture being walked
};

// The candidates of a break at `breakSector` (not before search.forwardFrom) in the order they
// are tried: after whole pictures, then forward and backward alternately by distance; at most
// limits.candidatesPerBreak.
std::vector<std::uint64_t> candidatesInOrder(const Candidates& all, std::uint64_t breakSector,
                                             const ReassemblyLimits& limits);

}  // namespace qvx
