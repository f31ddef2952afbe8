// The CRC-32 of PNG chunks and zip (reflected polynomial 0xEDB88320).
#pragma once

#include <array>
#include <cstdint>

#include "core/bytes.h"

namespace qvx {

// Computes the CRC-32 one byte at a time, using a 256-entry table built on the first call and kept
// for later calls. The register starts at all ones and is inverted at the end, so an empty span
// gives 0.
inline std::uint32_t crc32(ByteSpan bytes) {
    static const std::array<std::uint32_t, 256> kTable = [] {
        std::array<std::uint32_t, 256> table{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            table[n] = c;
        }
        return table;
    }();
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const std::byte b : bytes) {
        crc = kTable[(crc ^ std::to_integer<std::uint8_t>(b)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFU;
}

}  // namespace qvx
