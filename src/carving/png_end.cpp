#include "carving/crc32.h"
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

StructureWalk walkPng(ByteSpan bytes, bool checkCrc) {
    if (!hasText(bytes, 0, kPngSignature)) {
        return {std::nullopt, bytes.size(), 0};
    }
    std::size_t pos = kPngSignature.size();
    while (fits(bytes, pos, kChunkOverhead)) {
        const std::uint32_t length = be32(bytes, pos);
        if (length > kLargestChunk || !isChunkType(bytes, pos + 4)) {
            return {std::nullopt, pos, pos};
        }
        const std::uint64_t chunk = kChunkOverhead + std::uint64_t{length};
        if (!fits(bytes.size(), pos, chunk)) {
            return {std::nullopt, bytes.size(), pos + chunk};  // the bytes end inside it
        }
        if (checkCrc &&
            crc32(bytes.subspan(pos + 4, length + 4)) != be32(bytes, pos + 8 + length)) {
            return {std::nullopt, pos, pos};
        }
        const bool last = hasText(bytes, pos + 4, "IEND");
        pos += chunk;
        if (last) {
            return {pos, pos, pos};
        }
    }
    // The bytes end inside a chunk header (or exactly between two chunks).
    return {std::nullopt, bytes.size(), bytes.size()};
}

}  // namespace qvx
