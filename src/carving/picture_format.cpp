/*
 * Identifies a picture's format in two ways. From the leading bytes, it checks signatures in a
 * fixed order where the first match wins. From a file extension, it trims leading dots and spaces,
 * lowercases it and looks it up in a table. Several camera RAW extensions map to Tiff or Box
 * because their files share those structures.
 */
#include "carving/picture_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace qvx {

PictureFormat formatOfBytes(ByteSpan bytes) {
    using enum PictureFormat;
    if (u8(bytes, 0) == 0xFF && u8(bytes, 1) == 0xD8 && u8(bytes, 2) == 0xFF) {
        return Jpeg;
    }
    if (hasText(bytes, 0, "\x89PNG")) {
        return Png;
    }
    if (hasText(bytes, 0, "GIF8")) {
        return Gif;
    }
    if (hasText(bytes, 0, "BM")) {
        return Bmp;
    }
    if (hasText(bytes, 0, "RIFF") && hasText(bytes, 8, "WEBP")) {
        return WebP;
    }
    // CIFF starts with a byte order mark too: it is told apart before TIFF.
    if (hasText(bytes, 6, "HEAPCCDR")) {
        return Crw;
    }
    // Only the byte order mark is checked here, so any data beginning with II or MM becomes Tiff.
    if (hasText(bytes, 0, "II") || hasText(bytes, 0, "MM")) {
        return Tiff;
    }
    if (hasText(bytes, 0, "FOVb")) {
        return X3f;
    }
    if (hasText(bytes, 4, "ftyp") || hasText(bytes, 4, "jP  ")) {
        return Box;
    }
    // Type 1 is an icon and type 2 a cursor; both go to the Ico walk, matching the cur entry in
    // the extension table.
    if (hasText(bytes, 0, std::string_view("\0\0\1\0", 4)) ||
        hasText(bytes, 0, std::string_view("\0\0\2\0", 4))) {
        return Ico;
    }
    if (hasText(bytes, 0, "FUJIFILM")) {
        return Raf;
    }
    return Unknown;
}

PictureFormat formatOfExtension(std::string_view extension) {
    using enum PictureFormat;
    static constexpr std::array<std::pair<std::string_view, PictureFormat>, 30> kExtensions = {{
        {"jpg", Jpeg},  {"jpeg", Jpeg}, {"jpe", Jpeg},  {"jfif", Jpeg}, {"png", Png},
        {"gif", Gif},   {"bmp", Bmp},   {"dib", Bmp},   {"ico", Ico},   {"cur", Ico},
        {"webp", WebP}, {"tif", Tiff},  {"tiff", Tiff}, {"cr2", Tiff},  {"nef", Tiff},
        {"nrw", Tiff},  {"arw", Tiff},  {"dng", Tiff},  {"orf", Tiff},  {"rw2", Tiff},
        {"pef", Tiff},  {"crw", Crw},   {"x3f", X3f},   {"heic", Box},  {"heif", Box},
        {"avif", Box},  {"cr3", Box},   {"jp2", Box},   {"raf", Raf},   {"srw", Tiff},
    }};
    // For example, " .JPG" becomes "JPG" and then "jpg"; an empty or all-dot input ends empty,
    // matches no row and gives Unknown.
    while (!extension.empty() && (extension.front() == '.' || extension.front() == ' ')) {
        extension.remove_prefix(1);
    }
    std::string lower(extension);
    // Casting through unsigned char keeps tolower defined for bytes above 0x7F.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto* found = std::find_if(kExtensions.begin(), kExtensions.end(),
                                     [&](const auto& row) { return row.first == lower; });
    return found == kExtensions.end() ? Unknown : found->second;
}

}  // namespace qvx
