// Which picture format a carved picture is: told from its first bytes, or from the extension
// of the signature entry that found it.
//
// The signature tables are data and can hold any entry; a format is named only where this
// system knows its structure (how its header looks, how far it reaches, where it ends). Every
// other entry is taken on its signature alone.
#pragma once

#include <string_view>

#include "core/bytes.h"

namespace qvx {

enum class PictureFormat {
    Unknown,
    Jpeg,
    Png,
    Gif,
    Bmp,
    Ico,   // Windows icons and cursors
    WebP,  // RIFF with the form type WEBP
    Tiff,  // TIFF and the camera RAWs built on it (CR2, NEF, ARW, DNG, ORF, RW2, PEF)
    Crw,   // Canon CRW (CIFF heaps)
    X3f,   // Sigma X3F
    Box,   // ISO base media files (HEIC, HEIF, AVIF, CR3) and JPEG 2000
    Raf,   // Fujifilm RAF
};

// The format that the first bytes show; Unknown when they show none of them.
PictureFormat formatOfBytes(ByteSpan bytes);

// The format an extension names (".jpg", "JPEG", " .cr3" ...); Unknown for any other.
PictureFormat formatOfExtension(std::string_view extension);

}  // namespace qvx
