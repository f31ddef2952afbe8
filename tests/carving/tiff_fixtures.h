// TIFFs built field by field for the validation and reassembly tests: the header, the
// directory and the strip tables first (as cameras and most editors write them), then the
// strips, coded as asked: uncompressed, LZW (as TIFF writers code it: most significant bit
// first, one bit wider a code early), PackBits (row by row), Deflate (zlib), or JPEG (each strip
// one of the JPEG fixtures). An optional JPEG thumbnail (JPEGInterchangeFormat) lies between
// the tables and the strips.
//
// Beside them, tests/carving/fixtures/libtiff_*.tif: 64 x 48 RGB pictures written by libtiff
// 4.5 (LZW, JPEG with JPEGTables, Adobe Deflate, PackBits; its directory after the strips).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <zlib.h>

#include "byte_builder.h"
#include "jpeg_fixture_files.h"

namespace qvx::test {

enum class TiffCoding : std::uint16_t {
    None = 1,
    Lzw = 5,
    Jpeg = 7,
    Deflate = 8,
    PackBits = 32773,
};

struct TiffLayout {
    TiffCoding coding = TiffCoding::Deflate;
    std::uint32_t width = 128;
    std::uint32_t height = 96;
    std::uint32_t rowsPerStrip = 16;
    bool bigEndian = false;
    bool thumbnail = false;  // a JPEG thumbnail before the strips
    std::uint32_t seed = 1;
};

namespace tiff_detail {

inline std::vector<std::uint8_t> rgbRows(const TiffLayout& layout) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t s = layout.seed;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        for (std::uint32_t x = 0; x < layout.width * 3; ++x) {
            s = s * 1103515245U + 12345U;
            pixels.push_back(static_cast<std::uint8_t>(x * 3 + y * 2 + ((s >> 16) & 15U)));
        }
    }
    return pixels;
}

class BitWriter {
  public:
    void put(std::uint32_t code, std::uint32_t width) {
        for (std::uint32_t i = width; i-- > 0;) {
            if (bits_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if (((code >> i) & 1U) != 0) {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80U >> (bits_ % 8)));
            }
            ++bits_;
        }
    }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bits_ = 0;
};

inline std::vector<std::uint8_t> lzw(const std::vector<std::uint8_t>& in) {
    constexpr std::uint32_t kClear = 256;
    constexpr std::uint32_t kEnd = 257;
    BitWriter out;
    std::map<std::uint32_t, std::uint32_t> table;  // (prefix code << 8 | byte) -> code
    std::uint32_t next = 258;
    std::uint32_t width = 9;
    const auto added = [&] {
        if (++next == 4094) {
            out.put(kClear, width);
            table.clear();
            next = 258;
            width = 9;
        } else if (next > (1U << width) - 1) {
            ++width;
        }
    };
    out.put(kClear, width);
    std::uint32_t prefix = in.at(0);
    for (std::size_t i = 1; i < in.size(); ++i) {
        const std::uint32_t key = prefix << 8 | in[i];
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.put(prefix, width);
        table[key] = next;
        added();
        prefix = in[i];
    }
    out.put(prefix, width);
    added();
    out.put(kEnd, width);
    return out.take();
}

inline std::vector<std::uint8_t> packBits(const std::vector<std::uint8_t>& in,
                                          std::size_t rowBytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t row = 0; row < in.size(); row += rowBytes) {
        const std::size_t end = row + rowBytes;
        for (std::size_t i = row; i < end;) {
            std::size_t same = 1;
            while (i + same < end && same < 128 && in[i + same] == in[i]) {
                ++same;
            }
            if (same >= 2) {
                out.push_back(static_cast<std::uint8_t>(257 - same));
                out.push_back(in[i]);
                i += same;
                continue;
            }
            std::size_t literal = 1;
            while (i + literal < end && literal < 128 &&
                   (i + literal + 1 >= end || in[i + literal] != in[i + literal + 1])) {
                ++literal;
            }
            out.push_back(static_cast<std::uint8_t>(literal - 1));
            out.insert(out.end(), in.begin() + static_cast<long>(i),
                       in.begin() + static_cast<long>(i + literal));
            i += literal;
        }
    }
    return out;
}

inline std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& in) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), 6);
    out.resize(size);
    return out;
}

inline std::vector<std::uint8_t> fixtureBytes(const char* name) {
    std::vector<std::uint8_t> bytes;
    for (const std::byte b : jpegFixture(name)) {
        bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

}  // namespace tiff_detail

// A TIFF of `layout.width` x `layout.height` RGB pixels (8 bits a sample) in strips of
// `layout.rowsPerStrip` rows; with JPEG coding, two strips, each a whole JPEG fixture.
inline std::vector<std::byte> tiffPicture(const TiffLayout& layout) {
    using namespace tiff_detail;
    const std::size_t rowBytes = std::size_t{layout.width} * 3;
    const std::vector<std::uint8_t> pixels = rgbRows(layout);
    std::uint32_t rowsPerStrip = layout.rowsPerStrip;
    std::vector<std::vector<std::uint8_t>> strips;
    if (layout.coding == TiffCoding::Jpeg) {
        rowsPerStrip = (layout.height + 1) / 2;
        strips = {fixtureBytes("baseline_restart.jpg"), fixtureBytes("progressive.jpg")};
    } else {
        for (std::size_t row = 0; row < layout.height; row += rowsPerStrip) {
            const std::size_t end = std::min<std::size_t>(layout.height, row + rowsPerStrip);
            const std::vector<std::uint8_t> raw(pixels.begin() + static_cast<long>(row * rowBytes),
                                                pixels.begin() + static_cast<long>(end * rowBytes));
            switch (layout.coding) {
                case TiffCoding::Lzw:
                    strips.push_back(lzw(raw));
                    break;
                case TiffCoding::PackBits:
                    strips.push_back(packBits(raw, rowBytes));
                    break;
                case TiffCoding::Deflate:
                    strips.push_back(deflate(raw));
                    break;
                default:
                    strips.push_back(raw);
                    break;
            }
        }
    }
    const std::vector<std::uint8_t> thumbnail =
        layout.thumbnail ? fixtureBytes("grayscale.jpg") : std::vector<std::uint8_t>{};

    // Header, directory, then the values that do not fit in an entry, then the data.
    const std::uint32_t count = static_cast<std::uint32_t>(strips.size());
    const std::uint16_t entries = layout.thumbnail ? 12 : 10;
    const std::uint32_t valuesAt = 8 + 2 + entries * 12U + 4;
    const std::uint32_t bitsAt = valuesAt;
    // One strip's offset and count stand in their entries.
    const std::uint32_t tableBytes = count == 1 ? 0 : 4 * count;
    const std::uint32_t offsetsAt = bitsAt + 6 + 2;
    const std::uint32_t countsAt = offsetsAt + tableBytes;
    std::uint32_t dataAt = countsAt + tableBytes;
    const std::uint32_t thumbnailAt = dataAt;
    dataAt += static_cast<std::uint32_t>(thumbnail.size());

    ByteBuilder b(layout.bigEndian);
    b.text(layout.bigEndian ? "MM" : "II").u16(42).u32(8);
    b.u16(entries);
    const auto shortEntry = [&](std::uint16_t tag, std::uint16_t value) {
        b.u16(tag).u16(3).u32(1).u16(value).u16(0);
    };
    const auto longEntry = [&](std::uint16_t tag, std::uint32_t n, std::uint32_t value) {
        b.u16(tag).u16(4).u32(n).u32(value);
    };
    longEntry(256, 1, layout.width);
    longEntry(257, 1, layout.height);
    b.u16(258).u16(3).u32(3).u32(bitsAt);
    shortEntry(259, static_cast<std::uint16_t>(layout.coding));
    shortEntry(262, 2);  // RGB
    std::uint32_t at = dataAt;
    longEntry(273, count, count == 1 ? at : offsetsAt);
    shortEntry(277, 3);
    longEntry(278, 1, rowsPerStrip);
    longEntry(279, count, count == 1 ? static_cast<std::uint32_t>(strips[0].size()) : countsAt);
    shortEntry(284, 1);
    if (layout.thumbnail) {
        longEntry(513, 1, thumbnailAt);
        longEntry(514, 1, static_cast<std::uint32_t>(thumbnail.size()));
    }
    b.u32(0);
    b.u16(8).u16(8).u16(8).u16(0);
    for (std::size_t i = 0; count > 1 && i < count; ++i) {
        b.u32(at);
        at += static_cast<std::uint32_t>(strips[i].size());
    }
    for (std::size_t i = 0; count > 1 && i < count; ++i) {
        b.u32(strips[i].size());
    }
    b.bytes(thumbnail);
    for (const auto& strip : strips) {
        b.bytes(strip);
    }
    std::vector<std::byte> bytes;
    for (const std::uint8_t v : b.get()) {
        bytes.push_back(static_cast<std::byte>(v));
    }
    return bytes;
}

}  // namespace qvx::test
