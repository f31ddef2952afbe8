#include "carving/png_validation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include <zlib.h>

#include "carving/crc32.h"
#include "carving/png_chunks.h"

namespace qvx {

namespace {

using namespace png;

// Inflated this much at a time, so that a bad row's filter byte is placed within about as
// many bytes of the input.
constexpr std::size_t kInflateStep = 256;
// Larger images are left to the chunk walk (their row count would overflow the arithmetic).
constexpr std::uint64_t kLargestSide = std::uint64_t{1} << 24;
constexpr std::uint8_t kLastFilter = 4;
constexpr std::size_t kBlockSize = 512;

// The rows the image data holds, pass by pass (seven passes when interlaced): how many, and
// how many bytes each, its filter byte included.
struct Pass {
    std::uint64_t rows = 0;
    std::uint64_t rowBytes = 0;
};

std::optional<int> bitsPerPixel(std::uint8_t colorType, std::uint8_t depth) {
    const auto depthIs = [&](std::initializer_list<int> allowed) {
        for (const int d : allowed) {
            if (d == depth) {
                return true;
            }
        }
        return false;
    };
    switch (colorType) {
        case 0:
            return depthIs({1, 2, 4, 8, 16}) ? std::optional<int>(depth) : std::nullopt;
        case 2:
            return depthIs({8, 16}) ? std::optional<int>(3 * depth) : std::nullopt;
        case 3:
            return depthIs({1, 2, 4, 8}) ? std::optional<int>(depth) : std::nullopt;
        case 4:
            return depthIs({8, 16}) ? std::optional<int>(2 * depth) : std::nullopt;
        case 6:
            return depthIs({8, 16}) ? std::optional<int>(4 * depth) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// The passes an IHDR chunk's data declares; nothing when it is not a header this walk reads.
std::optional<std::vector<Pass>> passesOf(ByteSpan header) {
    if (header.size() != 13) {
        return std::nullopt;
    }
    const std::uint64_t width = be32(header, 0);
    const std::uint64_t height = be32(header, 4);
    const auto bits = bitsPerPixel(u8(header, 9), u8(header, 8));
    const std::uint8_t interlace = u8(header, 12);
    if (!bits || width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
        u8(header, 10) != 0 || u8(header, 11) != 0 || interlace > 1) {
        return std::nullopt;
    }
    const auto pass = [&](std::uint64_t x0, std::uint64_t y0, std::uint64_t dx, std::uint64_t dy) {
        const std::uint64_t columns = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const std::uint64_t rows = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        return columns == 0 ? Pass{}
                            : Pass{rows, 1 + (columns * static_cast<std::uint64_t>(*bits) + 7) / 8};
    };
    if (interlace == 0) {
        return std::vector<Pass>{pass(0, 0, 1, 1)};
    }
    return std::vector<Pass>{pass(0, 0, 8, 8), pass(4, 0, 8, 8), pass(0, 4, 4, 8), pass(2, 0, 4, 4),
                             pass(0, 2, 2, 4), pass(1, 0, 2, 2), pass(0, 1, 1, 2)};
}

// Follows the inflated bytes through the rows: each row must begin with a known filter type,
// and no byte may come after the last row.
class RowCheck {
  public:
    explicit RowCheck(std::vector<Pass> passes) : passes_(std::move(passes)) { skipEmpty(); }

    bool take(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            if (pass_ == passes_.size()) {
                return false;
            }
            if (inRow_ == 0 && bytes[0] > kLastFilter) {
                return false;
            }
            const std::uint64_t step =
                std::min<std::uint64_t>(count, passes_[pass_].rowBytes - inRow_);
            inRow_ += step;
            bytes += step;
            count -= static_cast<std::size_t>(step);
            if (inRow_ == passes_[pass_].rowBytes) {
                inRow_ = 0;
                if (++row_ == passes_[pass_].rows) {
                    row_ = 0;
                    ++pass_;
                    skipEmpty();
                }
            }
        }
        return true;
    }

    bool complete() const { return pass_ == passes_.size(); }

  private:
    void skipEmpty() {
        while (pass_ < passes_.size() && passes_[pass_].rows == 0) {
            ++pass_;
        }
    }

    std::vector<Pass> passes_;
    std::size_t pass_ = 0;
    std::uint64_t row_ = 0;
    std::uint64_t inRow_ = 0;
};

// The zlib stream of the IDAT chunks, inflated chunk by chunk.
class ImageData {
  public:
    explicit ImageData(std::vector<Pass> passes) : rows_(std::move(passes)) {
        started_ = inflateInit(&stream_) == Z_OK;
    }
    ~ImageData() {
        if (started_) {
            inflateEnd(&stream_);
        }
    }
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Inflates `data`; the offset within it of about the first bad byte, or nothing while
    // all of it is sound.
    std::optional<std::size_t> take(ByteSpan data) {
        if (!started_) {
            return 0;
        }
        if (ended_) {
            return data.empty() ? std::nullopt : std::optional<std::size_t>(0);
        }
        // zlib takes a pointer to mutable bytes but does not write through it.
        stream_.next_in =
            const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));  // NOLINT
        stream_.avail_in = static_cast<uInt>(data.size());
        std::array<std::uint8_t, kInflateStep> out{};
        do {
            stream_.next_out = out.data();
            stream_.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t consumed = data.size() - stream_.avail_in;
            const std::size_t produced = out.size() - stream_.avail_out;
            if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
                !rows_.take(out.data(), produced)) {
                return consumed;
            }
            if (result == Z_STREAM_END) {
                ended_ = true;
                if (!rows_.complete() || stream_.avail_in > 0) {
                    return consumed;
                }
                return std::nullopt;
            }
            if (result == Z_BUF_ERROR && produced == 0) {
                break;
            }
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return std::nullopt;
    }

    bool ended() const { return ended_; }

  private:
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
    RowCheck rows_;
};

bool repeatsOneValue(ByteSpan block) {
    return std::all_of(block.begin(), block.end(), [&](std::byte b) { return b == block[0]; });
}

// Inflates the `count` bytes of image data at `at`, 512-byte block by block (counted from the
// picture's start): a block of one repeated value is no compressed data (zeros inflate as
// literals for ever). Where the first bad byte lies, or nothing.
std::optional<std::size_t> takeImageData(ImageData& image, ByteSpan bytes, std::size_t at,
                                         std::size_t count) {
    const std::size_t end = at + count;
    while (at < end) {
        const std::size_t blockEnd = std::min(end, (at / kBlockSize + 1) * kBlockSize);
        if (at % kBlockSize == 0 && blockEnd - at == kBlockSize &&
            repeatsOneValue(bytes.subspan(at, kBlockSize))) {
            return at;
        }
        if (const auto bad = image.take(bytes.subspan(at, blockEnd - at))) {
            return at + *bad;
        }
        at = blockEnd;
    }
    return std::nullopt;
}

}  // namespace

PngValidation validatePng(ByteSpan bytes) {
    if (!hasText(bytes, 0, kSignature)) {
        return {0, false, false};
    }
    std::size_t pos = kSignature.size();
    std::optional<ImageData> image;
    bool reached = false;
    const auto failed = [&](std::size_t at) { return PngValidation{at, false, reached}; };
    while (fits(bytes, pos, kChunkOverhead)) {
        const std::uint32_t length = be32(bytes, pos);
        if (length > kLargestChunk || !isChunkType(bytes, pos + 4)) {
            return failed(pos);
        }
        const std::size_t dataAt = pos + 8;
        const bool whole = fits(bytes.size(), pos, kChunkOverhead + std::uint64_t{length});
        const ByteSpan data = bytes.subspan(dataAt, whole ? length : bytes.size() - dataAt);
        if (pos == kSignature.size()) {
            auto passes = hasText(bytes, pos + 4, "IHDR") && whole
                              ? passesOf(data)
                              : std::optional<std::vector<Pass>>{};
            if (!passes) {
                return failed(pos);
            }
            image.emplace(std::move(*passes));
        } else if (hasText(bytes, pos + 4, "IDAT")) {
            reached = true;
            if (const auto bad = takeImageData(*image, bytes, dataAt, data.size())) {
                return failed(*bad);
            }
        }
        if (!whole) {
            break;
        }
        const std::size_t crcAt = dataAt + length;
        if (crc32(bytes.subspan(pos + 4, length + 4)) != be32(bytes, crcAt)) {
            return failed(reached ? crcAt : pos);
        }
        if (hasText(bytes, pos + 4, "IEND")) {
            return image->ended() ? PngValidation{crcAt + 4, true, true} : failed(pos);
        }
        pos = crcAt + 4;
    }
    return {bytes.size(), false, reached};
}

}  // namespace qvx
