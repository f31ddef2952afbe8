/*
 * Checks that a sector's first bytes form a believable header for the format they show, so that a
 * loose signature match inside other data is not taken for a picture. openedFormat takes the
 * format the signature entry's extension names and the one formatOfBytes reads from the sector,
 * requires them to agree when the extension names one, and then runs saneHeader. saneHeader hands
 * each format to its own check. Each check bounds fixed header fields by small tables of legal
 * values and ranges, and some look one structure further: the marker after a JPEG's first segment,
 * an icon's directory, or the box after ftyp.
 */
#include "carving/picture_header.h"

#include <algorithm>
#include <array>

#include "carving/crc32.h"
#include "carving/tiff_view.h"

namespace qvx {

namespace {

// All four bytes from `offset` must be printable ASCII (0x20 to 0x7E), and all four must lie
// inside the bytes.
bool isPrintableTag(ByteSpan bytes, std::size_t offset) {
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = u8(bytes, offset + i);
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return fits(bytes, offset, 4);
}

// A marker that may follow the start of image (or a segment): one with a length.
bool isSegmentMarker(std::uint8_t marker) {
    // These markers stand alone with no length field: 0x00, 0x01, fill 0xFF, and D0 to D9 (the
    // restarts, SOI and EOI). Every other marker is followed by a length.
    const bool noLength =
        marker == 0x00 || marker == 0x01 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD9);
    return !noLength;
}

// Byte 3 is the marker after FF D8 FF. Its 16-bit length counts itself, so a value under 2 is
// impossible. The next marker then sits at 4 + length: an APP0 of length 16 puts the next FF at
// 20.
bool saneJpeg(ByteSpan bytes) {
    const std::uint8_t marker = u8(bytes, 3);
    if (!isSegmentMarker(marker)) {
        return false;
    }
    const std::size_t length = be16(bytes, 4);
    if (length < 2) {
        return false;
    }
    const std::size_t next = 4 + length;
    // The marker after the first segment, when it lies in the bytes.
    return next >= bytes.size() || u8(bytes, next) == 0xFF;
}

// The IHDR chunk must be exactly 13 data bytes and lie whole in the sector: 8 signature + 12
// overhead + 13 = 33 bytes. Compression and filter must be 0 and interlace 0 or 1.
bool sanePng(ByteSpan bytes) {
    constexpr std::size_t kIhdr = 8;
    constexpr std::size_t kIhdrData = 13;
    if (!hasText(bytes, 0, "\x89PNG\r\n\x1A\n") || be32(bytes, kIhdr) != kIhdrData ||
        !hasText(bytes, kIhdr + 4, "IHDR") || !fits(bytes, kIhdr, 12 + kIhdrData)) {
        return false;
    }
    const std::size_t data = kIhdr + 8;
    const std::uint32_t width = be32(bytes, data);
    const std::uint32_t height = be32(bytes, data + 4);
    const std::uint8_t depth = u8(bytes, data + 8);
    const std::uint8_t colour = u8(bytes, data + 9);
    constexpr std::array<std::uint8_t, 5> kDepths = {1, 2, 4, 8, 16};
    constexpr std::array<std::uint8_t, 5> kColourTypes = {0, 2, 3, 4, 6};
    const bool fieldsSane =
        width != 0 && height != 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
        std::find(kDepths.begin(), kDepths.end(), depth) != kDepths.end() &&
        std::find(kColourTypes.begin(), kColourTypes.end(), colour) != kColourTypes.end() &&
        u8(bytes, data + 10) == 0 && u8(bytes, data + 11) == 0 && u8(bytes, data + 12) <= 1;
    // The CRC covers the type and data (17 bytes from offset 12) and sits right after them, at 16
    // + 13 = 29.
    return fieldsSane &&
           crc32(bytes.subspan(kIhdr + 4, 4 + kIhdrData)) == be32(bytes, data + kIhdrData);
}

// Width and height are little-endian, at offsets 6 and 8.
bool saneGif(ByteSpan bytes) {
    return (hasText(bytes, 0, "GIF87a") || hasText(bytes, 0, "GIF89a")) && le16(bytes, 6) != 0 &&
           le16(bytes, 8) != 0;
}

// A 14-byte file header comes first, then the info header, whose size names its kind. 30 bytes are
// needed to read through the depth of the non-core kinds. Pixel data must start past both headers
// and before the declared file size, and the reserved bytes 6 to 9 must be zero.
bool saneBmp(ByteSpan bytes) {
    constexpr std::size_t kFileHeader = 14;
    constexpr std::array<std::uint32_t, 8> kInfoSizes = {12, 16, 40, 52, 56, 64, 108, 124};
    constexpr std::array<std::uint16_t, 7> kDepths = {1, 2, 4, 8, 16, 24, 32};
    if (!hasText(bytes, 0, "BM") || !fits(bytes, 0, kFileHeader + 16)) {
        return false;
    }
    const std::uint32_t fileSize = le32(bytes, 2);
    const std::uint32_t pixelOffset = le32(bytes, 10);
    const std::uint32_t infoSize = le32(bytes, kFileHeader);
    if (le32(bytes, 6) != 0 ||
        std::find(kInfoSizes.begin(), kInfoSizes.end(), infoSize) == kInfoSizes.end() ||
        pixelOffset < kFileHeader + infoSize || pixelOffset >= fileSize) {
        return false;
    }
    // The core header has 16-bit sizes; the others 32-bit ones.
    const bool core = infoSize == 12;
    // The core header has width and height at 18 and 20 and planes at 22. The others have width at
    // 18, height at 22 and planes at 26. The depth is always two bytes after the planes.
    const std::size_t planesAt = kFileHeader + (core ? 8 : 12);
    const std::uint32_t width = core ? le16(bytes, kFileHeader + 4) : le32(bytes, kFileHeader + 4);
    const std::uint32_t height = core ? le16(bytes, kFileHeader + 6) : le32(bytes, kFileHeader + 8);
    const std::uint16_t depth = le16(bytes, planesAt + 2);
    return width != 0 && height != 0 && le16(bytes, planesAt) == 1 &&
           std::find(kDepths.begin(), kDepths.end(), depth) != kDepths.end();
}

// The directory header is 6 bytes, followed by 16 per image; type 1 is an icon and type 2 a
// cursor. With 3 images the directory ends at 6 + 48 = 54, so an entry offset under 54 fails.
bool saneIco(ByteSpan bytes) {
    constexpr std::size_t kDirectory = 6;
    constexpr std::size_t kEntry = 16;
    constexpr std::size_t kMostImages = 256;
    const std::uint16_t type = le16(bytes, 2);
    const std::size_t images = le16(bytes, 4);
    if (le16(bytes, 0) != 0 || (type != 1 && type != 2) || images == 0 || images > kMostImages) {
        return false;
    }
    const std::size_t directoryEnd = kDirectory + images * kEntry;
    // Only entries that lie whole in the bytes are checked; the loop stops at the first that does
    // not.
    for (std::size_t i = 0; i < images && fits(bytes, kDirectory + i * kEntry, kEntry); ++i) {
        const std::size_t entry = kDirectory + i * kEntry;
        const std::uint16_t planes = le16(bytes, entry + 4);
        const std::uint16_t depth = le16(bytes, entry + 6);
        const std::uint32_t size = le32(bytes, entry + 8);
        const std::uint32_t offset = le32(bytes, entry + 12);
        // In a cursor the planes and depth fields hold the hot spot instead.
        const bool iconFields =
            type == 2 || (planes <= 1 && (depth == 0 || depth == 1 || depth == 4 || depth == 8 ||
                                          depth == 16 || depth == 24 || depth == 32));
        if (u8(bytes, entry + 3) != 0 || !iconFields || size < 8 || offset < directoryEnd ||
            size > (std::uint32_t{64} << 20) || offset > (std::uint32_t{64} << 20)) {
            return false;
        }
    }
    return true;
}

// Requiring riffSize >= 12 keeps riffSize - 12 from wrapping. The first chunk's size at 16 must
// fit in the RIFF size less the form type and chunk header.
bool saneWebP(ByteSpan bytes) {
    const std::uint32_t riffSize = le32(bytes, 4);
    return hasText(bytes, 0, "RIFF") && hasText(bytes, 8, "WEBP") && riffSize >= 12 &&
           (hasText(bytes, 12, "VP8 ") || hasText(bytes, 12, "VP8L") ||
            hasText(bytes, 12, "VP8X")) &&
           le32(bytes, 16) <= riffSize - 12;
}

// The magic may be 42 or one of three variants used by camera RAWs. The first directory must start
// past the 8-byte header and within 1 GiB.
bool saneTiff(ByteSpan bytes) {
    constexpr std::uint32_t kFarthestDirectory = 1U << 30;
    const auto tiff = TiffView::open(bytes);
    if (!tiff) {
        return false;
    }
    const std::uint16_t magic = tiff->u16(2);
    if (magic != 42 && magic != 0x4F52 && magic != 0x5352 && magic != 0x0055) {
        return false;
    }
    const std::uint32_t directory = tiff->u32(4);
    if (directory < 8 || directory > kFarthestDirectory) {
        return false;
    }
    // A directory beyond these bytes cannot be checked, so the header passes on what was read.
    if (!fits(bytes, directory, 2)) {
        return true;
    }
    const std::size_t entries = tiff->u16(directory);
    if (entries == 0 || entries > 1000) {
        return false;
    }
    // The first entry starts 2 bytes into the directory, with its tag first and its field type
    // next, so the type sits at directory + 4.
    const std::size_t firstType = directory + 4;
    return !fits(bytes, firstType, 2) || (tiff->u16(firstType) >= 1 && tiff->u16(firstType) <= 13);
}

// Only the little-endian "II" order is accepted. The header length at offset 2 is bounded to
// 14..512.
bool saneCrw(ByteSpan bytes) {
    const std::uint32_t headerLength = le32(bytes, 2);
    return hasText(bytes, 0, "II") && hasText(bytes, 6, "HEAPCCDR") && headerLength >= 14 &&
           headerLength <= 512;
}

bool saneX3f(ByteSpan bytes) {
    // The major version is the upper 16 bits of the little-endian word at offset 4; versions 2 to
    // 4 pass.
    const std::uint32_t major = le32(bytes, 4) >> 16;
    return hasText(bytes, 0, "FOVb") && major >= 2 && major <= 4;
}

// A box header at `offset` that may follow the first one: a sane size and a printable type.
bool saneBoxAt(ByteSpan bytes, std::size_t offset) {
    // A box past the bytes passes. Size 0 (to the end) and size 1 (a 64-bit size follows) are
    // legal, as is any size of at least the 8-byte header.
    if (!fits(bytes, offset, 8)) {
        return true;
    }
    const std::uint32_t size = be32(bytes, offset);
    return (size == 0 || size == 1 || size >= 8) && isPrintableTag(bytes, offset + 4);
}

// JPEG 2000 opens with a 12-byte signature box and an ftyp box right after it, at 12. Other files
// open with ftyp, whose major brand at offset 8 must be printable. With an ftyp of size 24, the
// next box header is read at 24.
bool saneBox(ByteSpan bytes) {
    if (hasText(bytes, 4, "jP  ")) {
        return be32(bytes, 0) == 12 && be32(bytes, 8) == 0x0D0A870A && hasText(bytes, 16, "ftyp");
    }
    const std::uint32_t size = be32(bytes, 0);
    return hasText(bytes, 4, "ftyp") && size >= 16 && size <= 256 && size % 4 == 0 &&
           isPrintableTag(bytes, 8) && saneBoxAt(bytes, size);
}

}  // namespace

// Unknown passes, so that entries of formats without a structure check are taken on their
// signature; Raf is checked by its 16-byte magic alone.
bool saneHeader(ByteSpan bytes, PictureFormat format) {
    switch (format) {
        case PictureFormat::Unknown:
            return true;
        case PictureFormat::Jpeg:
            return saneJpeg(bytes);
        case PictureFormat::Png:
            return sanePng(bytes);
        case PictureFormat::Gif:
            return saneGif(bytes);
        case PictureFormat::Bmp:
            return saneBmp(bytes);
        case PictureFormat::Ico:
            return saneIco(bytes);
        case PictureFormat::WebP:
            return saneWebP(bytes);
        case PictureFormat::Tiff:
            return saneTiff(bytes);
        case PictureFormat::Crw:
            return saneCrw(bytes);
        case PictureFormat::X3f:
            return saneX3f(bytes);
        case PictureFormat::Box:
            return saneBox(bytes);
        case PictureFormat::Raf:
            return hasText(bytes, 0, "FUJIFILMCCD-RAW ");
    }
    return false;
}

std::optional<PictureFormat> openedFormat(ByteSpan sector, const FileType& entry) {
    const PictureFormat named = formatOfExtension(entry.extension);
    const PictureFormat shown = formatOfBytes(sector);
    // An extension naming no known format defers to the bytes. One that names a format must match
    // them: a ".png" entry on a sector read as JPEG yields nothing.
    if (named != PictureFormat::Unknown && named != shown) {
        return std::nullopt;
    }
    if (!saneHeader(sector, shown)) {
        return std::nullopt;
    }
    return shown;
}

}  // namespace qvx
