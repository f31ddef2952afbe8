// How far a JPEG's bytes decode as that picture.
//
// The end finder (picture_end.h) skips entropy-coded data up to the next marker, so bytes of
// another file that follow a picture's first piece look like more of its scan. Decoding tells
// them apart: each scan (sequential, or a progressive picture's bands and refinements) is
// walked with the picture's own Huffman tables, block by block, restart markers in their
// sequence, and stops at the first byte that does not decode or stops looking like the picture
// (a 512-byte block, counted from the picture's start, of one repeated value; a DC level no
// picture of its precision can have).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "carving/picture_validation.h"
#include "core/bytes.h"

namespace qvx {

// `decoded` is false for the codings this walk does not decode: arithmetic, lossless,
// hierarchical.
using JpegValidation = PictureValidation;

// The DC level of the first block of every MCU of the picture's first scan that codes DC
// levels, and where each MCU's data starts: how the picture's content runs from row to row.
struct JpegDcTrail {
    std::uint32_t restartInterval = 0;  // MCUs between restart markers in that scan; 0: none
    std::uint64_t mcusPerLine = 0;
    std::vector<std::int32_t> levels;
    std::vector<std::size_t> offsets;
};

// `trail`, when given, receives the trail of what decoded.
JpegValidation validateJpeg(ByteSpan bytes, JpegDcTrail* trail = nullptr);

class JpegDecodeWalk;

// A JPEG's decoding that goes on where its bytes ran out. Trying continuations of a broken
// picture one after another would decode the picture from its start for each; this decodes
// each only from the last MCU its first bytes reached.
//
// `validate` gives what validateJpeg gives for the same bytes and trail. When the bytes begin
// with the bytes of the call before (and `trail` is that call's trail, or as much of it), the
// scan is taken up again at an MCU boundary shortly before the last one that call passed (any
// scan: a sequential one, or a progressive picture's band or refinement, with the coefficients
// the scans before made nonzero); otherwise (no call before, bytes that ran out outside a
// scan) it decodes from the start. A copy goes on on its own: one point of the decoding tried
// with several continuations.
class JpegDecoding {
  public:
    JpegDecoding();
    ~JpegDecoding();
    JpegDecoding(const JpegDecoding& other);
    JpegDecoding& operator=(const JpegDecoding& other);
    JpegDecoding(JpegDecoding&&) noexcept;
    JpegDecoding& operator=(JpegDecoding&&) noexcept;

    JpegValidation validate(ByteSpan bytes, JpegDcTrail* trail = nullptr);

    // The byte where the next call resumes decoding (0: it decodes from the start).
    std::size_t resumesAt() const;
    // How many entries of the trail the next call keeps when it resumes (0: none).
    std::size_t trailKept() const;

    // Takes the decoding back to where it would stand had the last call been given only the
    // first `size` bytes: the next call, given at least those, resumes shortly before them. A
    // few blocks back at most, from a sequential scan; false when it cannot go back that far
    // (the next call then decodes from the start).
    bool rewind(std::size_t size);

  private:
    std::unique_ptr<JpegDecodeWalk> walk_;
};

// Whether the MCUs whose data starts at or after byte `join` continue the rows above them as
// the picture's rows before the join continue each other. A join into another picture's data
// coded with the same tables decodes as well as the true continuation; only the content tells
// them apart. True when too little lies on either side to tell.
bool continuesAcrossJoin(const JpegDcTrail& trail, std::size_t join);

}  // namespace qvx
