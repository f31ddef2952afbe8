// Where a carved picture really ends, from its own structure.
//
// A pass collects whole sectors up to the next signature or the type's maximum size, so the
// collected bytes usually run on past the picture. These functions walk a picture's structure
// (segments, chunks, blocks, directories) to find its last byte, so a saved copy of an intact
// picture is byte-identical to the file it came from.
//
// Each format function returns the picture's length when its structure is recognised and
// complete inside `bytes`, and nothing otherwise (another format, damaged, or cut short). They
// read only inside `bytes`, take every length and offset from the data as untrusted, and end
// after a bounded amount of work on any input.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/bytes.h"

namespace qvx {

// JPEG: segments walked by their lengths, entropy-coded data skipped over stuffed bytes and
// restart markers, up to the end marker after the last scan (an embedded thumbnail's end
// marker lies inside its segment and is skipped with it). A multi-picture (MPF) index that
// places further pictures after the first extends the end to them.
std::optional<std::size_t> jpegEnd(ByteSpan bytes);
// PNG: chunks up to and including IEND.
std::optional<std::size_t> pngEnd(ByteSpan bytes);
// GIF: header, colour tables and blocks up to the trailer.
std::optional<std::size_t> gifEnd(ByteSpan bytes);
// BMP: the file size in its header.
std::optional<std::size_t> bmpEnd(ByteSpan bytes);
// WebP (RIFF): the RIFF size in its header.
std::optional<std::size_t> webpEnd(ByteSpan bytes);
// TIFF and the camera RAWs built on it (CR2, NEF, ARW, DNG, ORF, RW2): the furthest byte
// reached by the image file directories (chained, sub-IFDs, EXIF, GPS and interoperability
// IFDs), their out-of-line values, strips, tiles and embedded JPEG thumbnails.
std::optional<std::size_t> tiffEnd(ByteSpan bytes);
// ISO base media files (HEIC, HEIF, AVIF, CR3) and JPEG 2000: the top-level boxes.
std::optional<std::size_t> boxFileEnd(ByteSpan bytes);
// Windows icons: the furthest image the directory points at.
std::optional<std::size_t> icoEnd(ByteSpan bytes);
// Fujifilm RAF: the furthest of the preview, raw header and raw data the header points at.
std::optional<std::size_t> rafEnd(ByteSpan bytes);

// The number of bytes to save of a carved picture: the end found by the function for the
// format its first bytes show, else all of `bytes`. Never more than bytes.size().
std::size_t pictureEnd(ByteSpan bytes);

}  // namespace qvx
