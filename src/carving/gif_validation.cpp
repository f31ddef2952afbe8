#include "carving/gif_validation.h"

#include "carving/gif_blocks.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qvx {

namespace {

using namespace gif;
constexpr int kMostCodeBits = 12;
constexpr std::size_t kTableSize = std::size_t{1} << kMostCodeBits;

// The extensions GIF defines, with the size of the first sub-block each must have (0: any).
std::optional<std::size_t> extensionBlockSize(std::uint8_t label) {
    switch (label) {
        case 0x01:  // plain text
            return 12;
        case 0xF9:  // graphic control
            return 4;
        case 0xFF:  // application
            return 11;
        case 0xFE:  // comment
            return 0;
        default:
            return std::nullopt;
    }
}

// Where a step of the walk ended: the position after it, or where the bytes stopped being
// the picture's (`failed`), or the bytes running out while it was still valid.
struct Step {
    std::size_t pos = 0;
    bool failed = false;
    bool ranOut = false;
};

// The LZW data of one image: codes read least significant bit first across the data
// sub-blocks, checked against the table the decoder builds (only each entry's length is kept:
// the pixels themselves are not needed to tell valid codes from others).
class LzwWalk {
  public:
    LzwWalk(ByteSpan bytes, std::size_t pos, int minCodeBits, std::uint64_t pixels)
        : bytes_(bytes), pos_(pos), minBits_(minCodeBits), pixels_(pixels), currentByte_(pos) {
        clear_ = 1u << minBits_;
        reset();
    }

    Step run() {
        while (true) {
            const std::size_t codeStart = currentByte_;
            const auto code = nextCode();
            if (!code) {
                return stop_;
            }
            if (ended_) {
                continue;  // after the end code only the sub-blocks' chain matters
            }
            if (*code == clear_) {
                reset();
                continue;
            }
            if (*code == clear_ + 1) {
                if (decoded_ != pixels_) {
                    return {codeStart, true, false};  // the image ends before or after its size
                }
                ended_ = true;
                continue;
            }
            std::uint32_t length = 0;
            if (!previous_) {
                if (*code >= clear_) {
                    return {codeStart, true, false};  // the first code after a clear is a pixel
                }
                length = 1;
            } else if (*code < next_) {
                length = lengths_[*code];
            } else if (*code == next_ && next_ < kTableSize) {
                length = lengths_[*previous_] + 1;  // the entry being added, used at once
            } else {
                return {codeStart, true, false};  // no entry has that code yet
            }
            if (previous_ && next_ < kTableSize) {
                lengths_[next_] = lengths_[*previous_] + 1;
                ++next_;
                if (next_ == (1u << width_) && width_ < kMostCodeBits) {
                    ++width_;
                }
            }
            decoded_ += length;
            if (decoded_ > pixels_) {
                return {codeStart, true, false};
            }
            previous_ = *code;
        }
    }

  private:
    void reset() {
        width_ = minBits_ + 1;
        next_ = clear_ + 2;
        previous_.reset();
        for (std::uint32_t i = 0; i < clear_; ++i) {
            lengths_[i] = 1;
        }
    }

    // The next code; nothing when the data ends (stop_ says how: the chain's terminator after
    // all the pixels, or something else).
    std::optional<std::uint32_t> nextCode() {
        while (bitCount_ < width_) {
            if (left_ == 0) {
                if (!fits(bytes_, pos_, 1)) {
                    stop_ = {bytes_.size(), false, true};
                    return std::nullopt;
                }
                left_ = u8(bytes_, pos_);
                ++pos_;
                if (left_ == 0) {
                    // The chain ends: after the end code, or (some encoders leave it out) after
                    // exactly the image's pixels.
                    const bool whole = ended_ || decoded_ == pixels_;
                    stop_ = {whole ? pos_ : pos_ - 1, !whole, false};
                    return std::nullopt;
                }
                continue;
            }
            if (!fits(bytes_, pos_, 1)) {
                stop_ = {bytes_.size(), false, true};
                return std::nullopt;
            }
            currentByte_ = bitCount_ == 0 ? pos_ : currentByte_;
            bits_ |= std::uint32_t{u8(bytes_, pos_)} << bitCount_;
            bitCount_ += 8;
            ++pos_;
            --left_;
        }
        const std::uint32_t code = bits_ & ((1u << width_) - 1);
        bits_ >>= width_;
        bitCount_ -= width_;
        currentByte_ = pos_ - (bitCount_ > 0 ? 1 : 0);
        return code;
    }

    ByteSpan bytes_;
    std::size_t pos_;
    int minBits_;
    std::uint64_t pixels_;
    std::size_t currentByte_ = 0;  // holds the first bit of the code being read
    std::uint32_t clear_ = 0;
    int width_ = 0;
    std::uint32_t next_ = 0;
    std::optional<std::uint32_t> previous_;
    std::array<std::uint32_t, kTableSize> lengths_{};
    std::uint64_t decoded_ = 0;
    bool ended_ = false;
    std::uint32_t bits_ = 0;
    int bitCount_ = 0;
    std::size_t left_ = 0;  // bytes left in the current sub-block
    Step stop_;
};

// A chain of sub-blocks whose contents are not checked (an extension's).
Step skipSubBlocks(ByteSpan bytes, std::size_t pos) {
    while (fits(bytes, pos, 1)) {
        const std::size_t length = u8(bytes, pos);
        if (length == 0) {
            return {pos + 1, false, false};
        }
        if (!fits(bytes, pos + 1, length)) {
            return {bytes.size(), false, true};
        }
        pos += 1 + length;
    }
    return {bytes.size(), false, true};
}

Step walkExtension(ByteSpan bytes, std::size_t pos) {
    if (!fits(bytes, pos, 3)) {
        return {bytes.size(), false, true};
    }
    const auto size = extensionBlockSize(u8(bytes, pos + 1));
    if (!size || (*size != 0 && u8(bytes, pos + 2) != *size)) {
        return {pos, true, false};
    }
    return skipSubBlocks(bytes, pos + 2);
}

Step walkImage(ByteSpan bytes, std::size_t pos) {
    if (!fits(bytes, pos, kImageDescriptorSize + 1)) {
        return {bytes.size(), false, true};
    }
    const std::uint64_t width = le16(bytes, pos + 5);
    const std::uint64_t height = le16(bytes, pos + 7);
    const std::size_t data = pos + kImageDescriptorSize + colourTableSize(u8(bytes, pos + 9));
    if (width == 0 || height == 0) {
        return {pos, true, false};
    }
    if (!fits(bytes, data, 1)) {
        return {bytes.size(), false, true};
    }
    const int minCodeBits = u8(bytes, data);
    if (minCodeBits < 2 || minCodeBits > 8) {
        return {data, true, false};
    }
    return LzwWalk(bytes, data + 1, minCodeBits, width * height).run();
}

}  // namespace

GifValidation validateGif(ByteSpan bytes) {
    if (!hasText(bytes, 0, "GIF87a") && !hasText(bytes, 0, "GIF89a")) {
        return {0, false, false};
    }
    if (!fits(bytes, 0, kHeaderAndScreen)) {
        return {bytes.size(), false, false};
    }
    std::size_t pos = kHeaderAndScreen + colourTableSize(u8(bytes, 10));
    bool decoded = false;
    while (pos < bytes.size()) {
        Step step;
        switch (u8(bytes, pos)) {
            case kTrailer:
                return decoded ? GifValidation{pos + 1, true, true}
                               : GifValidation{pos, false, false};
            case kExtension:
                step = walkExtension(bytes, pos);
                break;
            case kImageDescriptor:
                decoded = true;
                step = walkImage(bytes, pos);
                break;
            default:
                return {pos, false, decoded};
        }
        if (step.failed || step.ranOut) {
            return {std::min(step.pos, bytes.size()), false, decoded};
        }
        pos = step.pos;
    }
    return {bytes.size(), false, decoded};
}

}  // namespace qvx
