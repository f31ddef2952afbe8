// The frame of a PNG file that the chunk walk and the validation both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bytes.h"

namespace qvx::png {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
constexpr std::uint32_t kLargestChunk = 0x7FFFFFFF;

// Four ASCII letters.
inline bool isChunkType(ByteSpan bytes, std::size_t offset) {
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = u8(bytes, offset + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

}  // namespace qvx::png
