// Decoding one TIFF strip or tile far enough to tell whether its bytes are of its coding, and
// where they stop being so. Nothing decoded is kept: LZW codes are followed by the lengths of
// the strings they stand for, Deflate output is counted and dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"

namespace qvx::tiff {

enum class Coding { Unchecked, Lzw, PackBits, Deflate, Jpeg };

// The coding of a Compression tag's value that is checked here; Unchecked for none (1), the
// old-style JPEG (6) and the camera makers' own codings.
Coding codingOf(std::uint32_t compression);

// How much a strip decodes to: at least its own rows, at most as many rows as a strip holds
// (a writer may fill the last strip up); PackBits packs each row apart.
struct StripShape {
    std::uint64_t rowBytes = 0;
    std::uint64_t minBytes = 0;
    std::uint64_t maxBytes = 0;
};

struct StripCheck {
    // The offset (within the strip) of about the first byte that is not the strip's, or
    // nothing while all of them are; and where the bytes that failed may begin.
    std::optional<std::size_t> failedAt;
    std::size_t suspectFrom = 0;
    // False when the coding is one the check does not decode (a lossless JPEG): nothing told.
    bool decoded = true;
};

// `data`: the strip's first bytes, all of them when `whole`. `tables`: the picture's
// JPEGTables (may be empty).
StripCheck checkStrip(Coding coding, ByteSpan data, bool whole, const StripShape& shape,
                      ByteSpan tables);

}  // namespace qvx::tiff
