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

#include "core/bytes.h"

namespace qvx {

struct JpegValidation {
    // Bytes from the start that decode as the picture: up to and including the end marker when
    // `ended`; else the start of the first byte that failed to decode (or the bytes' size when
    // they ran out while still decoding).
    std::size_t valid = 0;
    // The end marker follows the last scan, each scan decoded through all its blocks.
    bool ended = false;
    // Decoding reached the entropy-coded data. False for a coding this walk does not decode
    // (arithmetic, lossless, hierarchical): `valid` then comes from the segments alone; false
    // too when the segments before the first scan are already damaged.
    bool decoded = false;
};

JpegValidation validateJpeg(ByteSpan bytes);

}  // namespace qvx
