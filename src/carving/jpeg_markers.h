// The JPEG marker bytes the segment walk and the decoding walk both read.
#pragma once

#include <cstdint>

namespace qvx::jpeg {

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

constexpr bool isRestartMarker(std::uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

}  // namespace qvx::jpeg
