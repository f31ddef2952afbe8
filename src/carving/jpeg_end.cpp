#include <algorithm>
#include <cstdint>
#include <cstring>

#include "carving/picture_end.h"
#include "carving/tiff_view.h"

namespace qvx {

namespace {

constexpr std::uint8_t kMarkerStart = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint16_t kMpEntryTag = 0xB002;
constexpr std::size_t kMpEntrySize = 16;

constexpr bool isRestartMarker(std::uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// True when the byte after an 0xFF leaves that 0xFF inside the entropy-coded data: a stuffed
// zero (FF 00) or a restart marker.
constexpr bool continuesEntropyCodedData(std::uint8_t next) {
    return next == 0x00 || isRestartMarker(next);
}

// Bytes compared all at once (SSE2 on x86-64, NEON on ARM; plain code elsewhere), two of
// them to a block.
constexpr std::size_t kVectorBytes = 16;
constexpr std::size_t kBlockBytes = 2 * kVectorBytes;
using ByteVector = std::uint8_t __attribute__((vector_size(kVectorBytes)));

// The bytes of `data` that are the 0xFF of a marker (nonzero there): neither followed by a
// stuffed zero nor by a restart marker. Reads one byte past the vector.
ByteVector markerStarts(const unsigned char* data) {
    ByteVector here;
    ByteVector next;
    std::memcpy(&here, data, kVectorBytes);
    std::memcpy(&next, data + 1, kVectorBytes);
    const auto starts = (here == kMarkerStart) & (next != 0x00) & ((next & 0xF8) != 0xD0);
    ByteVector result;
    std::memcpy(&result, &starts, kVectorBytes);
    return result;
}

// True when the block at `data` (with one byte more after it) holds the 0xFF of a marker.
// Entropy-coded data holds an 0xFF every hundred bytes or so, nearly all of them stuffed:
// testing both bytes of every pair at once skips them without a branch each.
bool blockHoldsMarker(const unsigned char* data) {
    const ByteVector any = markerStarts(data) | markerStarts(data + kVectorBytes);
    std::uint64_t halves[2];
    std::memcpy(halves, &any, kVectorBytes);
    return (halves[0] | halves[1]) != 0;
}

// The position of the marker that ends the entropy-coded data starting at `pos`: the first
// 0xFF that is neither a stuffed zero (FF 00) nor a restart marker. bytes.size() when the
// data runs to the end.
std::size_t skipEntropyCodedData(ByteSpan bytes, std::size_t pos) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    while (pos < size && size - pos > kBlockBytes && !blockHoldsMarker(data + pos)) {
        pos += kBlockBytes;
    }
    for (; pos < size; ++pos) {
        if (data[pos] == kMarkerStart &&
            (pos + 1 == size || !continuesEntropyCodedData(data[pos + 1]))) {
            return pos;
        }
    }
    return size;
}

constexpr std::size_t kBeyondTheBytes = SIZE_MAX;

// The furthest end of the further pictures that a multi-picture index (APP2 "MPF") places
// after the first, 0 when there are none, kBeyondTheBytes when one reaches past `file` (the
// picture was cut short). `segment` is the segment's payload; `segmentStart` its offset in
// the file. Offsets in the index count from its TIFF header. A listed picture must start with
// a JPEG start marker where the index says, or the index is not believed.
std::size_t multiPictureEnd(ByteSpan file, ByteSpan segment, std::size_t segmentStart) {
    if (!hasText(segment, 0, std::string_view("MPF\0", 4))) {
        return 0;
    }
    const std::size_t headerStart = segmentStart + 4;
    const auto tiff = TiffView::open(segment.subspan(4));
    if (!tiff) {
        return 0;
    }
    const std::size_t ifd = tiff->u32(4);
    const std::size_t entries = tiff->u16(ifd);
    std::size_t end = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        if (!fits(tiff->bytes(), at, 12)) {
            return 0;
        }
        const auto entry = tiff->entry(at);
        if (entry.tag != kMpEntryTag || !fits(tiff->bytes(), entry.valueOffset, entry.valueBytes)) {
            continue;
        }
        for (std::size_t p = 0; p + kMpEntrySize <= entry.valueBytes; p += kMpEntrySize) {
            const std::size_t size = tiff->u32(entry.valueOffset + p + 4);
            const std::size_t offset = tiff->u32(entry.valueOffset + p + 8);
            if (offset == 0) {
                continue;  // the first picture: the file itself
            }
            const std::size_t start = headerStart + offset;
            if (!fits(file, start, size)) {
                return kBeyondTheBytes;
            }
            if (u8(file, start) != kMarkerStart || u8(file, start + 1) != kStartOfImage) {
                return 0;
            }
            end = std::max(end, start + size);
        }
    }
    return end;
}

}  // namespace

std::optional<std::size_t> jpegEnd(ByteSpan bytes) {
    if (u8(bytes, 0) != kMarkerStart || u8(bytes, 1) != kStartOfImage) {
        return std::nullopt;
    }
    std::size_t furthestPicture = 0;
    std::size_t pos = 2;
    while (pos < bytes.size()) {
        if (u8(bytes, pos) != kMarkerStart) {
            return std::nullopt;  // not a marker where one must be: damaged
        }
        while (pos < bytes.size() && u8(bytes, pos) == kMarkerStart) {
            ++pos;  // fill bytes
        }
        if (pos >= bytes.size()) {
            break;
        }
        const std::uint8_t marker = u8(bytes, pos);
        ++pos;
        if (marker == kEndOfImage) {
            if (furthestPicture > bytes.size()) {
                return std::nullopt;
            }
            return std::max(pos, furthestPicture);
        }
        if (marker == 0x00 || marker == kStartOfImage) {
            return std::nullopt;
        }
        if (isRestartMarker(marker) || marker == 0x01) {
            continue;  // markers without a length
        }
        const std::size_t length = be16(bytes, pos);
        if (length < 2 || !fits(bytes, pos, length)) {
            return std::nullopt;
        }
        if (marker == kApp2) {
            furthestPicture =
                std::max(furthestPicture,
                         multiPictureEnd(bytes, bytes.subspan(pos + 2, length - 2), pos + 2));
        }
        pos += length;
        if (marker == kStartOfScan) {
            pos = skipEntropyCodedData(bytes, pos);
        }
    }
    return std::nullopt;
}

}  // namespace qvx
