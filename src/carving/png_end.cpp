/*
 * Walks a PNG's chunks by their lengths from the signature to IEND, checking each chunk's CRC when
 * asked, and reports where the picture ends or where the walk stopped.
 */
#include "carving/crc32.h"
#include "carving/picture_end.h"
#include "carving/png_chunks.h"

namespace qvx {

using namespace png;

StructureWalk walkPng(ByteSpan bytes, bool checkCrc) {
    if (!hasText(bytes, 0, kSignature)) {
        return {std::nullopt, bytes.size(), 0};
    }
    std::size_t pos = kSignature.size();
    while (fits(bytes, pos, kChunkOverhead)) {
        const std::uint32_t length = be32(bytes, pos);
        // A length above 2^31 - 1, or a type with any non-letter byte, stops the walk at this
        // chunk.
        if (length > kLargestChunk || !isChunkType(bytes, pos + 4)) {
            return {std::nullopt, pos, pos};
        }
        // Computed in 64 bits, so the largest length plus the 12-byte overhead cannot wrap.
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
            return {pos, pos, pos, true};
        }
    }
    // The bytes end inside a chunk header (or exactly between two chunks).
    return {std::nullopt, bytes.size(), bytes.size()};
}

}  // namespace qvx
