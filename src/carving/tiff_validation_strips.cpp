#include "carving/tiff_validation_strips.h"

#include <array>
#include <vector>

#include <zlib.h>

#include "carving/jpeg_validation.h"

namespace qvx::tiff {

namespace {

constexpr std::uint32_t kLzw = 5;
constexpr std::uint32_t kJpeg = 7;
constexpr std::uint32_t kAdobeDeflate = 8;
constexpr std::uint32_t kDeflate = 32946;
constexpr std::uint32_t kPackBits = 32773;

StripCheck failed(std::size_t at, std::size_t suspectFrom) {
    return {at, suspectFrom, true};
}
StripCheck failed(std::size_t at) {
    return failed(at, at);
}

// TIFF's LZW: codes read from the most significant bit, 9 bits wide at first, one bit wider
// one code before the table fills each width (the "early change" every TIFF writer uses), a
// clear code before the table passes 4096 entries.
class LzwCodes {
  public:
    static constexpr std::uint32_t kClear = 256;
    static constexpr std::uint32_t kEnd = 257;
    static constexpr std::uint32_t kFirstFree = 258;
    static constexpr std::uint32_t kTableSize = 4096;

    LzwCodes() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            lengths_[i] = 1;
        }
    }

    StripCheck run(ByteSpan data, bool whole, const StripShape& shape) {
        std::uint64_t out = 0;
        std::size_t bit = 0;
        while (true) {
            const std::size_t at = bit / 8;
            if (bit + width_ > data.size() * 8) {
                // The strip's bytes ran out: fine while more may follow, else short of its rows.
                return whole && out < shape.minBytes ? failed(data.size(), 0) : StripCheck{};
            }
            const std::uint32_t code = read(data, bit);
            bit += width_;
            if (code == kClear) {
                next_ = kFirstFree;
                width_ = 9;
                previous_ = kNone;
                continue;
            }
            if (code == kEnd) {
                return out < shape.minBytes ? failed(at, 0) : StripCheck{};
            }
            std::uint64_t length = 0;
            if (previous_ == kNone) {
                if (code > 255) {
                    return failed(at);
                }
                length = 1;
            } else {
                if (code > next_ || next_ == kTableSize) {
                    return failed(at);
                }
                length = code == next_ ? lengths_[previous_] + 1 : lengths_[code];
                lengths_[next_] = lengths_[previous_] + 1;
                ++next_;
                if (next_ + 1 >= (std::uint32_t{1} << width_) && width_ < 12) {
                    ++width_;
                }
            }
            previous_ = code;
            out += length;
            if (out > shape.maxBytes) {
                return failed(at);
            }
            if (out >= shape.minBytes && out == shape.maxBytes) {
                return {};  // a reader stops here, end code or not
            }
        }
    }

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    std::uint32_t read(ByteSpan data, std::size_t bit) const {
        std::uint32_t code = 0;
        for (std::uint32_t i = 0; i < width_; ++i, ++bit) {
            code = (code << 1) | ((u8(data, bit / 8) >> (7 - bit % 8)) & 1U);
        }
        return code;
    }

    std::array<std::uint64_t, kTableSize> lengths_{};
    std::uint32_t next_ = kFirstFree;
    std::uint32_t width_ = 9;
    std::uint32_t previous_ = kNone;
};

// PackBits: a count byte, then that many literal bytes or one byte repeated; no run crosses
// the end of a row.
StripCheck checkPackBits(ByteSpan data, bool whole, const StripShape& shape) {
    std::uint64_t out = 0;
    std::size_t at = 0;
    while (at < data.size() && out < shape.minBytes) {
        const auto header = static_cast<std::int8_t>(u8(data, at));
        if (header == -128) {
            ++at;
            continue;
        }
        const std::uint64_t run =
            header >= 0 ? std::uint64_t(header) + 1 : std::uint64_t(1 - header);
        const std::size_t bytes = header >= 0 ? static_cast<std::size_t>(run) + 1 : 2;
        if (out % shape.rowBytes + run > shape.rowBytes) {
            return failed(at);
        }
        out += run;
        at += bytes;
    }
    if (at > data.size()) {
        return whole ? failed(data.size(), 0) : StripCheck{};
    }
    return whole && out < shape.minBytes ? failed(data.size(), 0) : StripCheck{};
}

// Deflate: the zlib stream inflates without an error, to its checksum, to the strip's rows.
// A wrong byte may inflate for a while as if it were right: it shows at the latest at the
// checksum, so the whole strip is suspect.
StripCheck checkDeflate(ByteSpan data, bool whole, const StripShape& shape) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return {std::nullopt, 0, false};
    }
    // zlib takes a pointer to mutable bytes but does not write through it.
    stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));  // NOLINT
    stream.avail_in = static_cast<uInt>(data.size());
    std::array<Bytef, 4096> out{};
    StripCheck check;
    while (true) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t consumed = data.size() - stream.avail_in;
        if (stream.total_out > shape.maxBytes ||
            (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)) {
            check = failed(consumed, 0);
            break;
        }
        if (result == Z_STREAM_END) {
            if (stream.total_out < shape.minBytes) {
                check = failed(consumed, 0);
            }
            break;
        }
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            if (whole) {
                check = failed(data.size(), 0);  // the stream goes on past its strip
            }
            break;
        }
    }
    inflateEnd(&stream);
    return check;
}

// A JPEG-compressed strip is a JPEG of its own whose tables may stand in the picture's
// JPEGTables (a JPEG of tables alone): decoded as the tables followed by the strip.
StripCheck checkJpeg(ByteSpan data, bool whole, ByteSpan tables) {
    constexpr std::uint8_t kStart[] = {0xFF, 0xD8};
    for (std::size_t i = 0; i < std::min<std::size_t>(2, data.size()); ++i) {
        if (u8(data, i) != kStart[i]) {
            return failed(0);
        }
    }
    std::vector<std::byte> joined;
    std::size_t shift = 0;  // bytes the tables put before the strip's second byte
    ByteSpan stream = data;
    const bool withTables = tables.size() >= 4 && u8(tables, 0) == 0xFF && u8(tables, 1) == 0xD8 &&
                            u8(tables, tables.size() - 2) == 0xFF &&
                            u8(tables, tables.size() - 1) == 0xD9;
    if (withTables && data.size() >= 2) {
        joined.assign(tables.begin(), tables.end() - 2);
        shift = joined.size() - 2;
        joined.insert(joined.end(), data.begin() + 2, data.end());
        stream = joined;
    }
    const JpegValidation v = validateJpeg(stream);
    if (!v.decoded || v.valid < shift + 2) {
        return {std::nullopt, 0, false};
    }
    const std::size_t valid = v.valid - shift;
    if (v.ended) {
        return {};
    }
    if (valid < data.size()) {
        return failed(valid);
    }
    return whole ? failed(data.size()) : StripCheck{};
}

}  // namespace

Coding codingOf(std::uint32_t compression) {
    switch (compression) {
        case kLzw:
            return Coding::Lzw;
        case kJpeg:
            return Coding::Jpeg;
        case kAdobeDeflate:
        case kDeflate:
            return Coding::Deflate;
        case kPackBits:
            return Coding::PackBits;
        default:
            return Coding::Unchecked;
    }
}

StripCheck checkStrip(Coding coding, ByteSpan data, bool whole, const StripShape& shape,
                      ByteSpan tables) {
    switch (coding) {
        case Coding::Lzw:
            // The LZW of TIFF's first drafts (codes read from the least significant bit) opens
            // with these bits; it is not checked.
            if (u8(data, 0) == 0 && (u8(data, 1) & 1) != 0) {
                return {std::nullopt, 0, false};
            }
            return LzwCodes().run(data, whole, shape);
        case Coding::PackBits:
            return checkPackBits(data, whole, shape);
        case Coding::Deflate:
            return checkDeflate(data, whole, shape);
        case Coding::Jpeg:
            return checkJpeg(data, whole, tables);
        default:
            return {std::nullopt, 0, false};
    }
}

}  // namespace qvx::tiff
