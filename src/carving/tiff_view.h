// Reading TIFF-structured data (TIFF files, the RAWs built on TIFF, JPEG multi-picture
// indexes): the byte order given by the header, offsets counted from the header's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bytes.h"

namespace qvx {

// The magic numbers after the byte order mark: TIFF's, and those of the RAWs that keep its
// layout (Olympus "IIRO", "IIRS"; Panasonic "IIU").
constexpr bool isTiffMagic(std::uint16_t magic) {
    return magic == 42 || magic == 0x4F52 || magic == 0x5352 || magic == 0x0055;
}

class TiffView {
  public:
    // The view over `bytes` when they begin with a byte order mark ("II" or "MM"); the magic
    // number after it is the caller's to check.
    static std::optional<TiffView> open(ByteSpan bytes) {
        if (hasText(bytes, 0, "II")) {
            return TiffView(bytes, false);
        }
        if (hasText(bytes, 0, "MM")) {
            return TiffView(bytes, true);
        }
        return std::nullopt;
    }

    ByteSpan bytes() const { return bytes_; }
    std::uint16_t u16(std::size_t offset) const {
        return bigEndian_ ? be16(bytes_, offset) : le16(bytes_, offset);
    }
    std::uint32_t u32(std::size_t offset) const {
        return bigEndian_ ? be32(bytes_, offset) : le32(bytes_, offset);
    }

    // One 12-byte directory entry.
    struct Entry {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t valueOffset = 0;   // where the values are: in the entry or out of line
        std::uint64_t valueBytes = 0;  // count * size of the type; 0 for an unknown type
    };
    Entry entry(std::size_t offset) const {
        Entry e;
        e.tag = u16(offset);
        e.type = u16(offset + 2);
        e.count = u32(offset + 4);
        e.valueBytes = std::uint64_t{e.count} * typeSize(e.type);
        e.valueOffset = e.valueBytes > 4 ? u32(offset + 8) : offset + 8;
        return e;
    }
    // Value i of an entry of type SHORT or LONG (or IFD); 0 for other types.
    std::uint32_t integerValue(const Entry& e, std::size_t i) const {
        if (e.type == 3) {
            return u16(e.valueOffset + 2 * i);
        }
        if (e.type == 4 || e.type == 13) {
            return u32(e.valueOffset + 4 * i);
        }
        return 0;
    }

    static constexpr std::size_t typeSize(std::uint16_t type) {
        switch (type) {
            case 1:  // BYTE
            case 2:  // ASCII
            case 6:  // SBYTE
            case 7:  // UNDEFINED
                return 1;
            case 3:  // SHORT
            case 8:  // SSHORT
                return 2;
            case 4:   // LONG
            case 9:   // SLONG
            case 11:  // FLOAT
            case 13:  // IFD
                return 4;
            case 5:   // RATIONAL
            case 10:  // SRATIONAL
            case 12:  // DOUBLE
                return 8;
            default:
                return 0;
        }
    }

  private:
    TiffView(ByteSpan bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    ByteSpan bytes_;
    bool bigEndian_;
};

}  // namespace qvx
