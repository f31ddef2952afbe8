#include "carving/picture_end.h"

#include <algorithm>

namespace qvx {

namespace {

using EndFinder = std::optional<std::size_t> (*)(ByteSpan);

// The structure walker for the format that the first bytes show.
EndFinder finderFor(ByteSpan bytes) {
    if (u8(bytes, 0) == 0xFF && u8(bytes, 1) == 0xD8 && u8(bytes, 2) == 0xFF) {
        return jpegEnd;
    }
    if (hasText(bytes, 0, "\x89PNG")) {
        return pngEnd;
    }
    if (hasText(bytes, 0, "GIF8")) {
        return gifEnd;
    }
    if (hasText(bytes, 0, "BM")) {
        return bmpEnd;
    }
    if (hasText(bytes, 0, "RIFF")) {
        return webpEnd;
    }
    if (hasText(bytes, 0, "II") || hasText(bytes, 0, "MM")) {
        return tiffEnd;
    }
    if (hasText(bytes, 4, "ftyp") || hasText(bytes, 4, "jP  ")) {
        return boxFileEnd;
    }
    if (hasText(bytes, 0, std::string_view("\0\0\1\0", 4))) {
        return icoEnd;
    }
    if (hasText(bytes, 0, "FUJIFILM")) {
        return rafEnd;
    }
    return nullptr;
}

}  // namespace

std::size_t pictureEnd(ByteSpan bytes) {
    const EndFinder finder = finderFor(bytes);
    if (finder == nullptr) {
        return bytes.size();
    }
    return std::min(finder(bytes).value_or(bytes.size()), bytes.size());
}

}  // namespace qvx
