#include "carving/picture_end.h"

namespace qvx {

namespace {

constexpr std::uint8_t kImageDescriptor = 0x2C;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::size_t kHeaderAndScreen = 13;  // "GIF89a" and the logical screen descriptor
constexpr std::size_t kImageDescriptorSize = 10;

// Bytes of the colour table that a packed-fields byte announces (0 when it has none).
constexpr std::size_t colourTableSize(std::uint8_t packed) {
    return (packed & 0x80) != 0 ? std::size_t{3} << ((packed & 0x07) + 1) : 0;
}

// The position after a chain of data sub-blocks (each a length byte and that many bytes,
// ended by a zero length), or nothing when the chain runs past the bytes.
std::optional<std::size_t> skipSubBlocks(ByteSpan bytes, std::size_t pos) {
    while (pos < bytes.size()) {
        const std::size_t length = u8(bytes, pos);
        ++pos;
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> gifEnd(ByteSpan bytes) {
    if (!hasText(bytes, 0, "GIF87a") && !hasText(bytes, 0, "GIF89a")) {
        return std::nullopt;
    }
    std::optional<std::size_t> pos = kHeaderAndScreen + colourTableSize(u8(bytes, 10));
    while (pos && *pos < bytes.size()) {
        switch (u8(bytes, *pos)) {
            case kTrailer:
                return *pos + 1;
            case kExtension:
                pos = skipSubBlocks(bytes, *pos + 2);  // introducer and label
                break;
            case kImageDescriptor: {
                if (!fits(bytes, *pos, kImageDescriptorSize)) {
                    return std::nullopt;
                }
                const std::size_t table = colourTableSize(u8(bytes, *pos + 9));
                // descriptor, local colour table, the LZW minimum code size byte
                pos = skipSubBlocks(bytes, *pos + kImageDescriptorSize + table + 1);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace qvx
