// How far a TIFF's bytes (or those of a camera RAW built on TIFF) are valid as that picture.
//
// The directory walk (picture_end.h) places every strip and tile by its offset and byte count,
// so bytes of another file where a strip should be pass for the strip. What the strips hold
// tells more, as far as their coding allows: a JPEG-compressed strip or tile (and an embedded
// JPEG thumbnail) decodes as a JPEG with the picture's tables; a Deflate one inflates through
// zlib to its checksum and to exactly its rows; an LZW one holds only codes its table has, and
// a PackBits one only runs that stay inside a row, each up to the strip's rows. Uncompressed
// strips, the unknown codings of camera RAWs and the values of tags not read here hold any
// bytes: nothing checks them, and the validation says which bytes those are.
//
// It checks the directories only where they place the data: a directory that lies after a
// break (the picture written with its directory last) leaves the strips unknown, and so
// nothing is decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "carving/picture_end.h"
#include "carving/picture_validation.h"
#include "core/bytes.h"

namespace qvx {

struct TiffValidation : PictureValidation {
    // Where the bytes that failed may begin: a Deflate stream tells a wrong byte only some way
    // after it (at its checksum, at the latest), so the start of its strip; `valid` for the
    // other codings. `valid` when nothing failed.
    std::size_t suspectFrom = 0;
    // Every strip and tile that ends at or before this byte was decoded whole and valid: a
    // validation of bytes that begin with these need not decode them again.
    std::size_t settled = 0;
    // Some strip, tile or thumbnail is in a coding that is decoded here, wherever it lies: the
    // picture's data can be checked once its bytes are all there.
    bool decodable = false;
    // Every decoded strip is guarded by a checksum (Deflate's): a wrong byte anywhere in it
    // shows. Otherwise only codes, runs and counts check them.
    bool checksummed = false;
    // The Deflate strips and tiles [first, second), in order: a join inside one is proved only
    // once the strip is decoded to its checksum.
    std::vector<std::pair<std::size_t, std::size_t>> checksummedStrips;
    // The byte ranges [first, second) before `valid` that a check covers (header, directories,
    // the strip tables, strips decoded), in order and apart.
    std::vector<std::pair<std::size_t, std::size_t>> checked;

    // How many of the bytes [from, to) no check covers.
    std::size_t uncheckedIn(std::size_t from, std::size_t to) const;
    // The end of the Deflate strip or tile that holds byte `at` (its first byte included).
    std::optional<std::size_t> checksumEnd(std::size_t at) const;
    // The end of the last checked range (0 when none).
    std::size_t checkedEnd() const { return checked.empty() ? 0 : checked.back().second; }
};

// `settled`: the `settled` of an earlier validation of bytes that begin with the first
// `settled` of these (0: decode everything).
TiffValidation validateTiff(ByteSpan bytes, std::size_t settled = 0);

// Where a carved TIFF ends: where its directories say, or cut (incomplete) before that where a
// strip fails to decode.
PictureExtent tiffExtent(ByteSpan bytes);

}  // namespace qvx
