// Where a carved picture really ends, from its own structure.
//
// A pass collects whole sectors up to the next signature or the type's maximum size, so the
// collected bytes usually run on past the picture. These functions walk a picture's structure
// (segments, chunks, blocks, directories, boxes) to find its last byte, so a saved copy of an
// intact picture is byte-identical to the file it came from.
//
// Each format's walk tells three things about the bytes it is given:
//   end    the picture's length when its structure is recognised and complete in the bytes;
//   valid  how many of the bytes the structure accounts for before it stops being valid
//          (damage, or the bytes run out); a picture without an end is kept cut there;
//   reach  how far the structure read so far says the picture goes on: past the bytes when
//          they end inside a segment, chunk, box or declared extent. A sector that matches a
//          signature below the reach lies inside the picture's own structure.
//   settled  whether the reach is where the picture ends, whatever bytes follow: every part
//          that places other parts was read, and what is still to come has the size the
//          structure declares (a TIFF's strips once all its directories were read, a BMP's
//          pixels). A pass stops collecting a settled picture at its end.
// They read only inside the bytes, take every length and offset from the data as untrusted,
// and end after a bounded amount of work on any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "carving/picture_format.h"
#include "core/bytes.h"

namespace qvx {

struct StructureWalk {
    std::optional<std::size_t> end;
    std::size_t valid = 0;
    std::uint64_t reach = 0;
    bool settled = false;
};

// JPEG: segments walked by their lengths, entropy-coded data skipped over stuffed bytes and
// restart markers, up to the end marker after the last scan (an embedded thumbnail's end
// marker lies inside its segment and is skipped with it). A multi-picture (MPF) index that
// places further pictures after the first extends the end to them. Entropy-coded data proves
// nothing about how far it goes: its reach ends with the bytes.
StructureWalk walkJpeg(ByteSpan bytes);
// PNG: chunks up to and including IEND; `checkCrc` also ends the valid bytes at the first
// chunk whose CRC is wrong.
StructureWalk walkPng(ByteSpan bytes, bool checkCrc = false);
// GIF: header, colour tables and blocks up to the trailer.
StructureWalk walkGif(ByteSpan bytes);
// TIFF and the camera RAWs built on it (CR2, NEF, ARW, DNG, ORF, RW2): the furthest byte
// reached by the image file directories (chained, sub-IFDs, EXIF, GPS and interoperability
// IFDs), their out-of-line values, strips, tiles and embedded JPEG thumbnails.
StructureWalk walkTiff(ByteSpan bytes);
// ISO base media files (HEIC, HEIF, AVIF, CR3) and JPEG 2000: the top-level boxes.
StructureWalk walkBoxFile(ByteSpan bytes);
// Formats whose header gives their size or the places of their parts: BMP (file size), WebP
// (RIFF size), Windows icons (the furthest image of the directory), Fujifilm RAF (preview,
// raw header and raw data).
StructureWalk walkBmp(ByteSpan bytes);
StructureWalk walkWebp(ByteSpan bytes);
StructureWalk walkIco(ByteSpan bytes);
StructureWalk walkRaf(ByteSpan bytes);
// Formats whose directory is at their end, found through the offset in their last four
// bytes: Canon CRW (the root heap's value table) and Sigma X3F (the "SECd" directory).
StructureWalk walkCrw(ByteSpan bytes);
StructureWalk walkX3f(ByteSpan bytes);

// The walk of a format; for Unknown: no end, all bytes valid, no reach.
StructureWalk walkStructure(PictureFormat format, ByteSpan bytes);

// Where a picture of `format` ends when its first `bytes` settle it (past them when only data
// of declared size is still to come). JPEGs are never settled here: where their scans end
// only following or decoding them tells.
std::optional<std::uint64_t> settledEnd(PictureFormat format, ByteSpan bytes);

// The ends alone, as the walks find them.
std::optional<std::size_t> jpegEnd(ByteSpan bytes);
std::optional<std::size_t> pngEnd(ByteSpan bytes);
std::optional<std::size_t> gifEnd(ByteSpan bytes);
std::optional<std::size_t> bmpEnd(ByteSpan bytes);
std::optional<std::size_t> webpEnd(ByteSpan bytes);
std::optional<std::size_t> tiffEnd(ByteSpan bytes);
std::optional<std::size_t> boxFileEnd(ByteSpan bytes);
std::optional<std::size_t> icoEnd(ByteSpan bytes);
std::optional<std::size_t> rafEnd(ByteSpan bytes);
std::optional<std::size_t> crwEnd(ByteSpan bytes);
std::optional<std::size_t> x3fEnd(ByteSpan bytes);

// What to keep of a carved picture: up to its end when the end is found (complete), else up
// to where its structure stops being valid (incomplete). A format without a known structure
// keeps all its bytes and counts as complete: nothing says it is not. Never more than
// bytes.size().
struct PictureExtent {
    std::size_t length = 0;
    bool complete = true;
};
PictureExtent pictureExtent(ByteSpan bytes);

// A JPEG's extent as its segment walk finds it, and whether the walk leaves doubt about it: no
// end found, more than one scan (progressive), or a 512-byte block of the scan data (counted
// from the picture's start: a sector) that cannot be entropy-coded data (one repeated value,
// only bytes below 0x80). The walk takes such blocks between two pieces of a picture for more
// of its scan; where it is in doubt, only decoding the scans tells where the picture's own
// bytes stop.
struct JpegExtent {
    PictureExtent extent;
    bool doubtful = false;
};
JpegExtent jpegExtent(ByteSpan bytes);

// Where the entropy-coded data of a JPEG's first scan starts, when `head` (the JPEG's first
// bytes) ends inside it: every byte from there to the end of `head` is entropy-coded data (the
// last not an 0xFF that a marker may follow), and no multi-picture index places further
// pictures after the first. From there on the picture ends at the end marker that ends its
// scan, or the segment walk has more to say (another scan, damage).
std::optional<std::size_t> jpegOpenScan(ByteSpan head);

// pictureExtent(bytes).length.
std::size_t pictureEnd(ByteSpan bytes);

}  // namespace qvx
