#include "carving/jpeg_validation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "carving/jpeg_markers.h"
#include "carving/picture_end.h"

namespace qvx {

namespace {

using namespace jpeg;

constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kQuantizationTables = 0xDB;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr std::uint8_t kBaselineFrame = 0xC0;
constexpr std::uint8_t kExtendedFrame = 0xC1;
constexpr std::size_t kSector = 512;
constexpr int kMaxCodeLength = 16;

// Frames whose scans this walk does not decode: progressive, lossless, arithmetic coding.
constexpr bool isOtherFrame(std::uint8_t marker) {
    return marker >= 0xC2 && marker <= 0xCF && marker != kHuffmanTables && marker != 0xC8 &&
           marker != 0xCC;
}

// A canonical Huffman table as DHT defines it: counts of codes per length, then the symbols.
class HuffmanTable {
  public:
    // False when the counts do not describe a prefix code or the segment is too short.
    bool load(ByteSpan segment, std::size_t& at) {
        if (!fits(segment, at, kMaxCodeLength)) {
            return false;
        }
        std::size_t total = 0;
        std::int32_t code = 0;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            const int count = u8(segment, at + static_cast<std::size_t>(length) - 1);
            firstCode_[length] = code;
            firstIndex_[length] = static_cast<int>(total);
            counts_[length] = count;
            code += count;
            total += static_cast<std::size_t>(count);
            if (code > (1 << length)) {
                return false;
            }
            code <<= 1;
        }
        at += kMaxCodeLength;
        if (total == 0 || total > symbols_.size() || !fits(segment, at, total)) {
            return false;
        }
        for (std::size_t i = 0; i < total; ++i) {
            symbols_[i] = u8(segment, at + i);
        }
        at += total;
        defined_ = true;
        return true;
    }

    bool defined() const { return defined_; }

    // The symbol whose code is `code` of `length` bits, if one is.
    std::optional<std::uint8_t> symbol(std::int32_t code, int length) const {
        const std::int32_t offset = code - firstCode_[length];
        if (offset < 0 || offset >= counts_[length]) {
            return std::nullopt;
        }
        return symbols_[static_cast<std::size_t>(firstIndex_[length] + offset)];
    }

  private:
    std::array<std::int32_t, kMaxCodeLength + 1> firstCode_{};
    std::array<int, kMaxCodeLength + 1> firstIndex_{};
    std::array<int, kMaxCodeLength + 1> counts_{};
    std::array<std::uint8_t, 256> symbols_{};
    bool defined_ = false;
};

// Where a walk stopped: the failing byte, or the bytes running out while the picture went on.
struct Stop {
    std::size_t at = 0;
    bool ranOut = false;
};

// Bits of entropy-coded data, with stuffed zeros removed. A marker, the end of the bytes, or a
// 512-block of one repeated value stops it.
class BitReader {
  public:
    BitReader(ByteSpan bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

    std::optional<int> bit() {
        if (count_ == 0 && !fill()) {
            return std::nullopt;
        }
        --count_;
        return (current_ >> count_) & 1;
    }

    std::optional<std::int32_t> bits(int n) {
        std::int32_t value = 0;
        for (int i = 0; i < n; ++i) {
            const auto b = bit();
            if (!b) {
                return std::nullopt;
            }
            value = (value << 1) | *b;
        }
        return value;
    }

    // Drops the bits left in the current byte; encoders pad with ones.
    bool alignToByte() {
        const std::uint32_t ones = (1u << count_) - 1;
        count_ = 0;
        return (current_ & ones) == ones;
    }

    std::size_t pos() const { return pos_; }
    // The byte that holds the last bit read: where decoding failed when it fails.
    std::size_t failingByte() const { return lastByte_; }
    const Stop& stop() const { return stop_; }

  private:
    bool fill() {
        if (pos_ >= bytes_.size()) {
            stop_ = {bytes_.size(), true};
            return false;
        }
        if (pos_ % kSector == 0 && repeatsOneValue(pos_)) {
            stop_ = {pos_, false};
            return false;
        }
        const std::uint8_t byte = u8(bytes_, pos_);
        if (byte == kMarkerStart) {
            if (pos_ + 1 >= bytes_.size()) {
                stop_ = {bytes_.size(), true};
                return false;
            }
            if (u8(bytes_, pos_ + 1) != 0x00) {
                stop_ = {pos_, false};  // a marker inside a block
                return false;
            }
            lastByte_ = pos_;
            pos_ += 2;
        } else {
            lastByte_ = pos_;
            ++pos_;
        }
        current_ = byte;
        count_ = 8;
        return true;
    }

    bool repeatsOneValue(std::size_t block) const {
        if (!fits(bytes_, block, kSector)) {
            return false;
        }
        const ByteSpan data = bytes_.subspan(block, kSector);
        return std::all_of(data.begin(), data.end(), [&](std::byte b) { return b == data[0]; });
    }

    ByteSpan bytes_;
    std::size_t pos_;
    std::size_t lastByte_ = 0;
    std::uint32_t current_ = 0;
    int count_ = 0;
    Stop stop_;
};

struct FrameComponent {
    std::uint8_t id = 0;
    int h = 1;
    int v = 1;
    int quantTable = 0;
};

struct ScanComponent {
    const FrameComponent* frame = nullptr;
    int dcTable = 0;
    int acTable = 0;
    std::int32_t dcLevel = 0;
};

class JpegDecodeWalk {
  public:
    explicit JpegDecodeWalk(ByteSpan bytes) : bytes_(bytes) {}

    JpegValidation run() {
        if (u8(bytes_, 0) != kMarkerStart || u8(bytes_, 1) != kStartOfImage) {
            return {0, false, false};
        }
        std::size_t pos = 2;
        while (pos < bytes_.size()) {
            const std::size_t markerAt = pos;
            if (u8(bytes_, pos) != kMarkerStart) {
                return failed(pos);
            }
            while (pos < bytes_.size() && u8(bytes_, pos) == kMarkerStart) {
                ++pos;  // fill bytes
            }
            if (pos >= bytes_.size()) {
                break;
            }
            const std::uint8_t marker = u8(bytes_, pos++);
            if (marker == kEndOfImage) {
                return scans_ > 0 ? JpegValidation{pos, true, true} : failed(markerAt);
            }
            if (marker < 0xC0 || marker == kStartOfImage || isRestartMarker(marker) ||
                marker == 0xFF) {
                return failed(markerAt);  // reserved, or a restart outside a scan
            }
            if (isOtherFrame(marker)) {
                return segmentsOnly();
            }
            if (!fits(bytes_, pos, 2)) {
                break;
            }
            const std::size_t length = be16(bytes_, pos);
            if (length < 2) {
                return failed(markerAt);
            }
            if (!fits(bytes_, pos, length)) {
                return ranOut();
            }
            const ByteSpan segment = bytes_.subspan(pos + 2, length - 2);
            pos += length;
            bool sound = true;
            switch (marker) {
                case kBaselineFrame:
                case kExtendedFrame:
                    sound = readFrame(segment);
                    break;
                case kHuffmanTables:
                    sound = readHuffmanTables(segment);
                    break;
                case kQuantizationTables:
                    sound = readQuantizationTables(segment);
                    break;
                case kRestartInterval:
                    sound = segment.size() == 2;
                    restartInterval_ = be16(segment, 0);
                    break;
                case kStartOfScan: {
                    if (frameHeight_ == 0) {
                        return segmentsOnly();  // height given later (DNL) or no frame yet
                    }
                    if (!readScan(segment)) {
                        return failed(markerAt);
                    }
                    scanReached_ = true;
                    const auto scanEnd = decodeScan(pos);
                    if (!scanEnd) {
                        return stop_.ranOut ? ranOut() : failed(stop_.at);
                    }
                    pos = *scanEnd;
                    ++scans_;
                    break;
                }
                default:
                    break;
            }
            if (!sound) {
                return failed(markerAt);
            }
        }
        return ranOut();
    }

  private:
    JpegValidation failed(std::size_t at) const { return {at, false, scanReached_}; }
    JpegValidation ranOut() const { return {bytes_.size(), false, scanReached_}; }

    JpegValidation segmentsOnly() const {
        const StructureWalk walk = walkJpeg(bytes_);
        return {walk.end.value_or(walk.valid), walk.end.has_value(), false};
    }

    bool readFrame(ByteSpan segment) {
        precision_ = u8(segment, 0);
        frameHeight_ = be16(segment, 1);
        frameWidth_ = be16(segment, 3);
        const std::size_t count = u8(segment, 5);
        if ((precision_ != 8 && precision_ != 12) || frameWidth_ == 0 || count == 0 ||
            count > components_.size() || segment.size() != 6 + 3 * count) {
            return false;
        }
        componentCount_ = count;
        maxH_ = 1;
        maxV_ = 1;
        for (std::size_t i = 0; i < count; ++i) {
            FrameComponent& c = components_[i];
            c.id = u8(segment, 6 + 3 * i);
            c.h = u8(segment, 7 + 3 * i) >> 4;
            c.v = u8(segment, 7 + 3 * i) & 0x0F;
            c.quantTable = u8(segment, 8 + 3 * i);
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantTable > 3) {
                return false;
            }
            maxH_ = std::max(maxH_, c.h);
            maxV_ = std::max(maxV_, c.v);
        }
        return true;
    }

    bool readHuffmanTables(ByteSpan segment) {
        std::size_t at = 0;
        while (at < segment.size()) {
            const std::uint8_t classAndId = u8(segment, at++);
            const int tableClass = classAndId >> 4;
            const int id = classAndId & 0x0F;
            if (tableClass > 1 || id > 3) {
                return false;
            }
            HuffmanTable& table = tableClass == 0 ? dcTables_[id] : acTables_[id];
            if (!table.load(segment, at)) {
                return false;
            }
        }
        return true;
    }

    bool readQuantizationTables(ByteSpan segment) {
        std::size_t at = 0;
        while (at < segment.size()) {
            const std::uint8_t precisionAndId = u8(segment, at++);
            const int id = precisionAndId & 0x0F;
            const std::size_t entryBytes = (precisionAndId >> 4) == 0 ? 1 : 2;
            if ((precisionAndId >> 4) > 1 || id > 3 || !fits(segment, at, 64 * entryBytes)) {
                return false;
            }
            dcQuant_[id] = entryBytes == 1 ? u8(segment, at) : be16(segment, at);
            at += 64 * entryBytes;
        }
        return true;
    }

    bool readScan(ByteSpan segment) {
        const std::size_t count = u8(segment, 0);
        if (count == 0 || count > 4 || segment.size() != 4 + 2 * count) {
            return false;
        }
        scanCount_ = count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t id = u8(segment, 1 + 2 * i);
            const auto* frame = std::find_if(
                components_.begin(), components_.begin() + static_cast<long>(componentCount_),
                [&](const FrameComponent& c) { return c.id == id; });
            if (frame == components_.begin() + static_cast<long>(componentCount_)) {
                return false;
            }
            ScanComponent& c = scan_[i];
            c = {frame, u8(segment, 2 + 2 * i) >> 4, u8(segment, 2 + 2 * i) & 0x0F, 0};
            if (c.dcTable > 3 || c.acTable > 3 || !dcTables_[c.dcTable].defined() ||
                !acTables_[c.acTable].defined()) {
                return false;
            }
        }
        // Sequential coding: every scan carries all 64 coefficients at full precision.
        const std::size_t tail = 1 + 2 * count;
        return u8(segment, tail) == 0 && u8(segment, tail + 1) == 63 && u8(segment, tail + 2) == 0;
    }

    // Decodes the scan's blocks from `pos`; the position of the marker that follows them, or
    // nothing (stop_ says where and why).
    std::optional<std::size_t> decodeScan(std::size_t pos) {
        const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; };
        std::uint64_t mcus = 0;
        if (scanCount_ == 1) {
            const FrameComponent& c = *scan_[0].frame;
            const std::uint64_t width = ceilDiv(std::uint64_t{frameWidth_} * c.h, maxH_);
            const std::uint64_t height = ceilDiv(std::uint64_t{frameHeight_} * c.v, maxV_);
            mcus = ceilDiv(width, 8) * ceilDiv(height, 8);
        } else {
            mcus = ceilDiv(frameWidth_, 8u * maxH_) * ceilDiv(frameHeight_, 8u * maxV_);
        }
        BitReader reader(bytes_, pos);
        int nextRestart = 0;
        for (std::uint64_t mcu = 0; mcu < mcus; ++mcu) {
            if (restartInterval_ != 0 && mcu != 0 && mcu % restartInterval_ == 0) {
                if (!reader.alignToByte()) {
                    return fail({reader.failingByte(), false});
                }
                const std::size_t at = reader.pos();
                if (!fits(bytes_, at, 2)) {
                    return fail({bytes_.size(), true});
                }
                if (u8(bytes_, at) != kMarkerStart || u8(bytes_, at + 1) != 0xD0 + nextRestart) {
                    return fail({at, false});
                }
                nextRestart = (nextRestart + 1) % 8;
                reader = BitReader(bytes_, at + 2);
                for (std::size_t i = 0; i < scanCount_; ++i) {
                    scan_[i].dcLevel = 0;
                }
            }
            for (std::size_t i = 0; i < scanCount_; ++i) {
                ScanComponent& c = scan_[i];
                const int blocks = scanCount_ == 1 ? 1 : c.frame->h * c.frame->v;
                for (int b = 0; b < blocks; ++b) {
                    if (!decodeBlock(reader, c)) {
                        return std::nullopt;
                    }
                }
            }
        }
        if (!reader.alignToByte()) {
            return fail({reader.failingByte(), false});
        }
        const std::size_t end = reader.pos();
        if (!fits(bytes_, end, 2)) {
            return fail({bytes_.size(), true});
        }
        if (u8(bytes_, end) != kMarkerStart) {
            return fail({end, false});
        }
        return end;
    }

    std::optional<std::size_t> fail(Stop stop) {
        stop_ = stop;
        return std::nullopt;
    }

    bool failBlock(const BitReader& reader) {
        stop_ = reader.stop();
        return false;
    }

    std::optional<std::uint8_t> decodeSymbol(BitReader& reader, const HuffmanTable& table) {
        std::int32_t code = 0;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            const auto b = reader.bit();
            if (!b) {
                stop_ = reader.stop();
                return std::nullopt;
            }
            code = (code << 1) | *b;
            if (const auto symbol = table.symbol(code, length)) {
                return symbol;
            }
        }
        stop_ = {reader.failingByte(), false};  // no code of any length
        return std::nullopt;
    }

    bool decodeBlock(BitReader& reader, ScanComponent& c) {
        const auto dc = decodeSymbol(reader, dcTables_[c.dcTable]);
        if (!dc) {
            return false;
        }
        if (*dc > precision_ + 3) {
            stop_ = {reader.failingByte(), false};
            return false;
        }
        const auto dcBits = reader.bits(*dc);
        if (!dcBits) {
            return failBlock(reader);
        }
        c.dcLevel += extend(*dcBits, *dc);
        if (!dcLevelPossible(c)) {
            stop_ = {reader.failingByte(), false};
            return false;
        }
        for (int k = 1; k < 64;) {
            const auto rs = decodeSymbol(reader, acTables_[c.acTable]);
            if (!rs) {
                return false;
            }
            const int run = *rs >> 4;
            const int size = *rs & 0x0F;
            if (size == 0) {
                if (run != 15) {
                    break;  // end of block
                }
                k += 16;
                continue;
            }
            k += run;
            if (k > 63 || size > precision_ + 2) {
                stop_ = {reader.failingByte(), false};
                return false;
            }
            if (!reader.bits(size)) {
                return failBlock(reader);
            }
            ++k;
        }
        return true;
    }

    static std::int32_t extend(std::int32_t value, int size) {
        return size == 0 || value >= (1 << (size - 1)) ? value : value - (1 << size) + 1;
    }

    // A block's mean level times eight lies within the sample range either side of zero; its
    // quantised DC times the quantiser can exceed that by rounding only.
    bool dcLevelPossible(const ScanComponent& c) const {
        const std::int64_t quant = std::max<std::int64_t>(1, dcQuant_[c.frame->quantTable]);
        const std::int64_t limit = (std::int64_t{8} << (precision_ - 1)) + quant;
        const std::int64_t level = std::int64_t{c.dcLevel} * quant;
        return level >= -limit && level <= limit;
    }

    ByteSpan bytes_;
    std::array<HuffmanTable, 4> dcTables_;
    std::array<HuffmanTable, 4> acTables_;
    std::array<std::uint32_t, 4> dcQuant_{};
    std::array<FrameComponent, 4> components_{};
    std::size_t componentCount_ = 0;
    std::array<ScanComponent, 4> scan_{};
    std::size_t scanCount_ = 0;
    int precision_ = 8;
    std::uint32_t frameWidth_ = 0;
    std::uint32_t frameHeight_ = 0;
    int maxH_ = 1;
    int maxV_ = 1;
    std::uint32_t restartInterval_ = 0;
    int scans_ = 0;
    bool scanReached_ = false;
    Stop stop_;
};

}  // namespace

JpegValidation validateJpeg(ByteSpan bytes) {
    return JpegDecodeWalk(bytes).run();
}

}  // namespace qvx
