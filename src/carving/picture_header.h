// Whether the sector that matched a signature begins a real picture: its header must be sane
// for its format. Loose signatures ("BM", 00 00 01 00, "RIFF") also begin sectors inside other
// pictures and inside file-system data (the NTFS upcase table starts 00 00 01 00); a match
// whose header fails is neither a picture nor the end of the one being collected.
#pragma once

#include "carving/picture_format.h"
#include "carving/signature_table.h"
#include "core/bytes.h"

namespace qvx {

// The header checks of one format over the first bytes of a picture (a sector). Fields that
// lie past the bytes are not checked. Unknown passes.
bool saneHeader(ByteSpan bytes, PictureFormat format);

// The format a match of `entry` on `sector` opens: the one its extension names (the sector's
// bytes must show that format), else the one the bytes show. Nothing when the bytes show
// another format than the extension names, or the header is not sane for the format.
std::optional<PictureFormat> openedFormat(ByteSpan sector, const FileType& entry);

}  // namespace qvx
