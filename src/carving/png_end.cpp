#include "carving/picture_end.h"

namespace qvx {

namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;

bool isChunkType(ByteSpan bytes, std::size_t offset) {
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = u8(bytes, offset + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::size_t> pngEnd(ByteSpan bytes) {
    if (!hasText(bytes, 0, kPngSignature)) {
        return std::nullopt;
    }
    std::size_t pos = kPngSignature.size();
    while (fits(bytes, pos, kChunkOverhead)) {
        const std::uint32_t length = be32(bytes, pos);
        if (length > kLargestChunk || !isChunkType(bytes, pos + 4)) {
            return std::nullopt;
        }
        const std::size_t chunk = kChunkOverhead + length;
        if (!fits(bytes, pos, chunk)) {
            return std::nullopt;
        }
        const bool last = hasText(bytes, pos + 4, "IEND");
        pos += chunk;
        if (last) {
            return pos;
        }
    }
    return std::nullopt;
}

}  // namespace qvx
