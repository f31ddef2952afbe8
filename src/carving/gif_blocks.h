// The frame of a GIF file that the block walk and the validation both read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvx::gif {

constexpr std::uint8_t kImageDescriptor = 0x2C;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::size_t kHeaderAndScreen = 13;  // "GIF89a" and the logical screen descriptor
constexpr std::size_t kImageDescriptorSize = 10;

// Bytes of the colour table that a packed-fields byte announces (0 when it has none).
constexpr std::size_t colourTableSize(std::uint8_t packed) {
    return (packed & 0x80) != 0 ? std::size_t{3} << ((packed & 0x07) + 1) : 0;
}

}  // namespace qvx::gif
