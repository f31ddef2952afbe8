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
        fast_.fill(0);
        for (int length = 1; length <= kFastBits; ++length) {
            for (int i = 0; i < counts_[length]; ++i) {
                const int fastCode = firstCode_[length] + i;
                const int spread = 1 << (kFastBits - length);
                const auto entry = static_cast<std::uint16_t>(
                    (length << 8) | symbols_[static_cast<std::size_t>(firstIndex_[length] + i)]);
                std::fill_n(fast_.begin() + fastCode * spread, spread, entry);
            }
        }
        defined_ = true;
        return true;
    }

    // The length (high byte) and symbol (low byte) of the code that starts the next
    // kFastBits bits, when it is no longer than them; 0 otherwise.
    std::uint16_t fast(std::uint32_t nextBits) const { return fast_[nextBits]; }
    static constexpr int kFastBits = 9;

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
    std::array<std::uint16_t, 1 << kFastBits> fast_{};
    bool defined_ = false;
};

// Where a walk stopped: the failing byte, or the bytes running out while the picture went on.
struct Stop {
    std::size_t at = 0;
    bool ranOut = false;
};

// Bits of entropy-coded data, with stuffed zeros removed, read a few bytes ahead. A marker,
// the end of the bytes, or a 512-block of one repeated value stops it; bits past that stop
// read as zeros when peeked at, and fail when taken.
class BitReader {
  public:
    BitReader(ByteSpan bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

    // The next `n` (at most 16) bits, not taken.
    std::uint32_t peek(int n) {
        fillTo(n);
        const std::uint32_t mask = (1u << n) - 1;
        return static_cast<std::uint32_t>(count_ >= n ? buffer_ >> (count_ - n)
                                                      : buffer_ << (n - count_)) &
               mask;
    }
    // How many bits there are to take before the stop (after a peek: at least the peeked ones
    // when the data goes on).
    int available() const { return count_; }
    void skip(int n) { count_ -= n; }

    // The next `n` (at most 16) bits, taken.
    std::optional<std::int32_t> bits(int n) {
        if (n == 0) {
            return 0;
        }
        fillTo(n);
        if (count_ < n) {
            return std::nullopt;
        }
        count_ -= n;
        return static_cast<std::int32_t>((buffer_ >> count_) & ((1u << n) - 1));
    }

    // Drops the bits left in the current byte; encoders pad with ones. False when they are
    // not ones, or when whole bytes of data were left before where a marker must be.
    bool alignToByte() {
        const int padding = count_ % 8;
        const std::uint64_t ones = (std::uint64_t{1} << padding) - 1;
        const bool padded = (buffer_ & ones) == ones;
        count_ -= padding;
        return padded && count_ == 0;
    }

    // The next byte to read: after alignToByte, where a marker must stand.
    std::size_t pos() const { return pos_; }
    // The byte that holds the next bit: where decoding failed when it fails.
    std::size_t failingByte() const {
        if (fetched_ == 0) {
            return pos_;
        }
        const std::size_t back = count_ == 0 ? 1 : static_cast<std::size_t>(count_ + 7) / 8;
        return fetchedAt_[(fetched_ - back) % fetchedAt_.size()];
    }
    const Stop& stop() const { return stop_; }

  private:
    void fillTo(int n) {
        while (count_ < n && fetch()) {
        }
    }

    bool fetch() {
        if (stopped_) {
            return false;
        }
        if (pos_ >= bytes_.size()) {
            return halt({bytes_.size(), true});
        }
        if (pos_ % kSector == 0 && repeatsOneValue(pos_)) {
            return halt({pos_, false});
        }
        const std::uint8_t byte = u8(bytes_, pos_);
        fetchedAt_[fetched_++ % fetchedAt_.size()] = pos_;
        if (byte == kMarkerStart) {
            if (pos_ + 1 >= bytes_.size()) {
                --fetched_;
                return halt({bytes_.size(), true});
            }
            if (u8(bytes_, pos_ + 1) != 0x00) {
                --fetched_;
                return halt({pos_, false});  // a marker: the data stops before it
            }
            pos_ += 2;
        } else {
            ++pos_;
        }
        buffer_ = (buffer_ << 8) | byte;
        count_ += 8;
        return true;
    }

    bool halt(Stop stop) {
        stop_ = stop;
        stopped_ = true;
        return false;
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
    std::uint64_t buffer_ = 0;
    int count_ = 0;
    std::array<std::size_t, 4> fetchedAt_{};
    std::size_t fetched_ = 0;
    bool stopped_ = false;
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
        const std::uint32_t look = reader.peek(kMaxCodeLength);
        const std::uint16_t fast = table.fast(look >> (kMaxCodeLength - HuffmanTable::kFastBits));
        if (fast != 0 && (fast >> 8) <= reader.available()) {
            reader.skip(fast >> 8);
            return static_cast<std::uint8_t>(fast & 0xFF);
        }
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            const auto code = static_cast<std::int32_t>(look >> (kMaxCodeLength - length));
            if (const auto symbol = table.symbol(code, length)) {
                if (length > reader.available()) {
                    break;  // the code runs into where the data stops
                }
                reader.skip(length);
                return symbol;
            }
        }
        stop_ =
            reader.available() < kMaxCodeLength ? reader.stop() : Stop{reader.failingByte(), false};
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
