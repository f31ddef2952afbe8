#include "carving/jpeg_validation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "carving/jpeg_entropy.h"
#include "carving/picture_end.h"

namespace qvx {

namespace {

using namespace jpeg;

constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kQuantizationTables = 0xDB;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr std::uint8_t kBaselineFrame = 0xC0;
constexpr std::uint8_t kExtendedFrame = 0xC1;
constexpr std::uint8_t kProgressiveFrame = 0xC2;

// A join continues the picture when the MCUs after it lie no further from the row above them
// than kJumpFactor times the picture's typical row-to-row distance (plus a little, for
// pictures of even tone), judged once kRowsToCompare rows lie before it. The typical distance
// is that of the whole picture before the join or of its last kNearbyRows rows, whichever is
// larger: a photo's smooth sky above a meadow would otherwise make every join in the meadow
// look like a seam.
constexpr std::int64_t kJumpFactor = 2;
constexpr std::int64_t kJumpSlack = 2;
constexpr std::size_t kRowsToCompare = 2;
constexpr std::size_t kNearbyRows = 4;

// Frames whose scans this walk does not decode: lossless, hierarchical, arithmetic coding.
constexpr bool isOtherFrame(std::uint8_t marker) {
    return marker >= 0xC3 && marker <= 0xCF && marker != kHuffmanTables && marker != 0xC8 &&
           marker != 0xCC;
}

struct FrameComponent {
    std::uint8_t id = 0;
    int h = 1;
    int v = 1;
    int quantTable = 0;
    // Blocks per line and in all, as a scan of this component alone codes them.
    std::uint64_t blocksPerLine = 0;
    std::uint64_t blocks = 0;
    std::uint64_t firstBlock = 0;  // where its blocks start in the coefficient history
};

// A component of the scan, by its place among the frame's (not a pointer: a copy of the walk
// goes on with its own frame).
struct ScanComponent {
    std::size_t frame = 0;
    int dcTable = 0;
    int acTable = 0;
    std::int32_t dcLevel = 0;
    // The largest DC level (either side of zero) a block of the scan can have.
    std::int64_t dcLimit = 0;
};

// What a scan codes: all coefficients at full precision (sequential), or for a progressive
// picture a band of them (Ss..Se), first at reduced precision (Ah = 0), later refined bit by bit.
struct ScanBand {
    int ss = 0;
    int se = 63;
    int ah = 0;
    int al = 0;
};

constexpr int kLookupBits = HuffmanTable::kLookupBits;

// Bytes of a scan's data between the points where a walk may be taken up again.
constexpr std::size_t kPointSpacing = 64;

// Where an MCU of a scan began, with all the scan's state there (a progressive picture's
// coefficient history is the walk's own, taken back to the point when it is taken up again).
struct ScanPoint {
    BitReader reader;
    std::uint64_t mcu = 0;
    int nextRestart = 0;
    std::uint32_t eobRun = 0;
    std::array<std::int32_t, 4> dcLevels{};
    std::size_t trailSize = 0;
};

}  // namespace

class JpegDecodeWalk {
  public:
    // `resumable`: the walk keeps where each MCU of a sequential scan began, to be taken up
    // again there.
    explicit JpegDecodeWalk(bool resumable = false) : resumable_(resumable) {}

    JpegValidation run(ByteSpan bytes, JpegDcTrail* trail) {
        bind(bytes, trail);
        if (u8(bytes_, 0) != kMarkerStart || u8(bytes_, 1) != kStartOfImage) {
            return {0, false, false};
        }
        return walkSegments(2);
    }

    // Whether `bytes` (beginning with the bytes of the last run) can be decoded on from the
    // last MCU boundary that run passed, with `trail` (the last run's, or as much of it).
    bool canResume(ByteSpan bytes, const JpegDcTrail* trail) const {
        if (!checkpoint_ || bytes.size() < lastSize_ || (trail != nullptr) != (trail_ != nullptr)) {
            return false;
        }
        return trail == nullptr || (trail->levels.size() >= checkpoint_->trailSize &&
                                    trail->offsets.size() >= checkpoint_->trailSize);
    }

    JpegValidation resume(ByteSpan bytes, JpegDcTrail* trail) {
        bind(bytes, trail);
        forgetMarksSincePoint();
        const ScanPoint& at = *checkpoint_;
        reader_ = at.reader;
        reader_.rebind(bytes_);
        mcu_ = at.mcu;
        nextRestart_ = at.nextRestart;
        eobRun_ = at.eobRun;
        for (std::size_t i = 0; i < scanCount_; ++i) {
            scan_[i].dcLevel = at.dcLevels[i];
        }
        if (trail_ != nullptr) {
            trail_->levels.resize(at.trailSize);
            trail_->offsets.resize(at.trailSize);
        }
        const auto scanEnd = continueScan();
        if (!scanEnd) {
            return stop_.ranOut ? ranOut() : failed(stop_.at);
        }
        return afterScan(*scanEnd);
    }

    // Takes the walk back to where it would stand had the last run been given only the first
    // `size` bytes (at the last point kept whose decisions lie in them); false when no point
    // kept lies that far back.
    bool rewind(std::size_t size) {
        if (checkpoint_ && neededBytes(*checkpoint_) <= size) {
            lastSize_ = std::min(lastSize_, size);
            return true;
        }
        // A progressive picture's coefficient history is kept for its last point only.
        while (earlierCount_ > 0 && !progressive_) {
            const ScanPoint& point = earlier_[(earlierNext_ + kEarlierPoints - 1) % kEarlierPoints];
            --earlierCount_;
            earlierNext_ = (earlierNext_ + kEarlierPoints - 1) % kEarlierPoints;
            if (neededBytes(point) <= size) {
                checkpoint_ = point;
                marksSincePoint_.clear();
                lastSize_ = std::min(lastSize_, size);
                return true;
            }
        }
        return false;
    }

    bool resumable() const { return checkpoint_.has_value(); }
    std::size_t resumesAt() const { return checkpoint_ ? checkpoint_->reader.pos() : 0; }
    std::size_t trailKept() const { return checkpoint_ ? checkpoint_->trailSize : 0; }

  private:
    void bind(ByteSpan bytes, JpegDcTrail* trail) {
        bytes_ = bytes;
        trail_ = trail;
        lastSize_ = bytes.size();
    }

    // The segments from `pos` on, and the scans among them.
    JpegValidation walkSegments(std::size_t pos) {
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
                case kProgressiveFrame:
                    if (frameSeen_) {
                        return failed(markerAt);  // one frame per picture
                    }
                    frameSeen_ = true;
                    progressive_ = marker == kProgressiveFrame;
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
                    if (progressive_ && !history_ && !prepareHistory()) {
                        return segmentsOnly();  // more blocks than any picture has
                    }
                    scanReached_ = true;
                    beginScan(pos);
                    const auto scanEnd = continueScan();
                    if (!scanEnd) {
                        return stop_.ranOut ? ranOut() : failed(stop_.at);
                    }
                    return afterScan(*scanEnd);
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

    // The segments after a scan that ended at `end`.
    JpegValidation afterScan(std::size_t end) {
        ++scans_;
        checkpoint_.reset();  // the walk's state past a scan is not kept
        earlierCount_ = 0;
        marksSincePoint_.clear();
        return walkSegments(end);
    }

    JpegValidation failed(std::size_t at) const { return {at, false, scanReached_}; }
    JpegValidation ranOut() const { return {bytes_.size(), false, scanReached_}; }

    JpegValidation segmentsOnly() const {
        const StructureWalk walk = walkJpeg(bytes_);
        return {walk.end.value_or(walk.valid), walk.end.has_value(), false};
    }

    static std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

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
        std::uint64_t blocks = 0;
        for (std::size_t i = 0; i < count; ++i) {
            FrameComponent& c = components_[i];
            c.blocksPerLine = ceilDiv(ceilDiv(std::uint64_t{frameWidth_} * c.h, maxH_), 8);
            c.blocks =
                c.blocksPerLine * ceilDiv(ceilDiv(std::uint64_t{frameHeight_} * c.v, maxV_), 8);
            c.firstBlock = blocks;
            blocks += c.blocks;
        }
        return true;
    }

    bool prepareHistory() {
        std::uint64_t blocks = 0;
        for (std::size_t i = 0; i < componentCount_; ++i) {
            blocks += components_[i].blocks;
        }
        history_.emplace();
        return history_->resize(blocks);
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
            if (!table.load(
                    segment, at,
                    tableClass == 0 ? HuffmanTable::Coding::Dc : HuffmanTable::Coding::Ac)) {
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
        const std::size_t tail = 1 + 2 * count;
        band_ = {u8(segment, tail), u8(segment, tail + 1), u8(segment, tail + 2) >> 4,
                 u8(segment, tail + 2) & 0x0F};
        if (!bandPossible()) {
            return false;
        }
        // Which tables the scan decodes with: a DC refinement reads bare bits, an AC scan has no
        // DC coefficient, a sequential scan needs both.
        const bool usesDc = band_.ss == 0 && band_.ah == 0;
        const bool usesAc = band_.se > 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t id = u8(segment, 1 + 2 * i);
            const auto* frame = std::find_if(
                components_.begin(), components_.begin() + static_cast<long>(componentCount_),
                [&](const FrameComponent& c) { return c.id == id; });
            if (frame == components_.begin() + static_cast<long>(componentCount_)) {
                return false;
            }
            ScanComponent& c = scan_[i];
            c = {static_cast<std::size_t>(frame - components_.begin()), u8(segment, 2 + 2 * i) >> 4,
                 u8(segment, 2 + 2 * i) & 0x0F, 0, 0};
            c.dcLimit = dcLimit(c);
            if (c.dcTable > 3 || c.acTable > 3 || (usesDc && !dcTables_[c.dcTable].defined()) ||
                (usesAc && !acTables_[c.acTable].defined())) {
                return false;
            }
        }
        return true;
    }

    bool bandPossible() const {
        if (!progressive_) {
            // Sequential coding: every scan carries all 64 coefficients at full precision.
            return band_.ss == 0 && band_.se == 63 && band_.ah == 0 && band_.al == 0;
        }
        const int mostBits = precision_ + 5;
        if (band_.ah > mostBits || band_.al > mostBits ||
            (band_.ah != 0 && band_.ah != band_.al + 1)) {
            return false;
        }
        // The DC coefficient alone, or a band of AC coefficients of one component.
        return band_.ss == 0 ? band_.se == 0
                             : band_.se >= band_.ss && band_.se <= 63 && scanCount_ == 1;
    }

    // Sets the scan whose data starts at `pos` going.
    void beginScan(std::size_t pos) {
        if (scanCount_ == 1) {
            mcus_ = frameOf(scan_[0]).blocks;
        } else {
            mcus_ = ceilDiv(frameWidth_, 8u * maxH_) * ceilDiv(frameHeight_, 8u * maxV_);
        }
        if (!progressive_) {
            for (std::size_t i = 0; i < scanCount_; ++i) {
                acTables_[scan_[i].acTable].addRuns();
            }
        }
        reader_ = BitReader(bytes_, pos);
        mcu_ = 0;
        nextRestart_ = 0;
        eobRun_ = 0;
        // The first scan that codes DC levels leaves the trail.
        trailScan_ = trail_ != nullptr && !trailTaken_ && band_.ss == 0 && band_.ah == 0;
        if (trailScan_) {
            trailTaken_ = true;
            *trail_ = {};
            trail_->restartInterval = restartInterval_;
            trail_->mcusPerLine = scanCount_ == 1 ? frameOf(scan_[0]).blocksPerLine
                                                  : ceilDiv(frameWidth_, 8u * maxH_);
        }
    }

    // Keeps where the MCU about to be decoded begins, when all that decided the walk so far
    // lies in the bytes before it: the reader has not stopped, and the 512-byte block it
    // reads in was checked whole (a block the bytes cut short is not checked for one value).
    // A point is kept every few bytes of data, not at every MCU: a progressive scan's blocks
    // often take no bits at all (a run of empty bands), and the point costs more than they.
    void keepScanPoint() {
        const std::size_t next = reader_.pos();
        if ((checkpoint_ && next < checkpoint_->reader.pos() + kPointSpacing) ||
            reader_.stopped() || (next - 1) / kBlockSize * kBlockSize + kBlockSize > lastSize_) {
            return;
        }
        marksSincePoint_.clear();
        if (checkpoint_ && neededBytes(*checkpoint_) < next) {
            keepEarlier(*checkpoint_);
        }
        ScanPoint& at = checkpoint_.emplace();
        at.reader = reader_;
        at.mcu = mcu_;
        at.nextRestart = nextRestart_;
        at.eobRun = eobRun_;
        for (std::size_t i = 0; i < scanCount_; ++i) {
            at.dcLevels[i] = scan_[i].dcLevel;
        }
        at.trailSize = trail_ != nullptr ? trail_->levels.size() : 0;
    }

    // Decodes the scan's MCUs from mcu_ on; the position of the marker that follows them, or
    // nothing (stop_ says where and why).
    std::optional<std::size_t> continueScan() {
        // mcu_ % restartInterval_, counted along rather than divided for every MCU.
        std::uint64_t sinceRestart = restartInterval_ != 0 ? mcu_ % restartInterval_ : 0;
        for (; mcu_ < mcus_; ++mcu_) {
            if (resumable_) {
                keepScanPoint();
            }
            if (restartInterval_ != 0 && mcu_ != 0 && sinceRestart == 0) {
                if (!reader_.alignToByte()) {
                    return fail({reader_.failingByte(), false});
                }
                const std::size_t at = reader_.pos();
                if (!fits(bytes_, at, 2)) {
                    return fail({bytes_.size(), true});
                }
                if (u8(bytes_, at) != kMarkerStart || u8(bytes_, at + 1) != 0xD0 + nextRestart_) {
                    return fail({at, false});
                }
                nextRestart_ = (nextRestart_ + 1) % 8;
                reader_ = BitReader(bytes_, at + 2);
                for (std::size_t i = 0; i < scanCount_; ++i) {
                    scan_[i].dcLevel = 0;
                }
                eobRun_ = 0;
            }
            const std::size_t mcuStart = trailScan_ ? reader_.failingByte() : 0;
            for (std::size_t i = 0; i < scanCount_; ++i) {
                ScanComponent& c = scan_[i];
                const FrameComponent& frame = frameOf(c);
                const int blocks = scanCount_ == 1 ? 1 : frame.h * frame.v;
                for (int b = 0; b < blocks; ++b) {
                    if (!decodeBlock(reader_, c, frame.firstBlock + mcu_)) {
                        return std::nullopt;
                    }
                    if (trailScan_ && i == 0 && b == 0) {
                        trail_->levels.push_back(c.dcLevel);
                        trail_->offsets.push_back(mcuStart);
                    }
                }
            }
            if (++sinceRestart == restartInterval_) {
                sinceRestart = 0;
            }
        }
        BitReader& reader = reader_;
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

    bool failAt(const BitReader& reader) {
        stop_ = {reader.failingByte(), false};
        return false;
    }

    std::optional<std::uint8_t> decodeSymbol(BitReader& reader, const HuffmanTable& table) {
        const std::uint32_t look = reader.peek(kMaxCodeLength);
        const std::uint16_t shortCode =
            table.shortCode(look >> (kMaxCodeLength - HuffmanTable::kShortBits));
        if (shortCode != 0 && (shortCode >> 8) <= reader.available()) {
            reader.skip(shortCode >> 8);
            return static_cast<std::uint8_t>(shortCode & 0xFF);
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

    // One block of the scan; `block` is its place in the coefficient history, meaningful for
    // the single-component scans that use it (AC scans).
    //
    // The block's bits are read from a window on the reader held in registers: each step below
    // takes a window in step with the reader, and returns it so when it decoded (a step that
    // fails leaves the reader where it failed).
    bool decodeBlock(BitReader& reader, ScanComponent& c, std::uint64_t block) {
        BitReader::Window window = reader.window();
        bool decoded = false;
        std::uint64_t marks = 0;
        if (!progressive_) {
            decoded = decodeDc(reader, window, c) &&
                      decodeAcFirst<false>(reader, window, c, 1, 63, marks);
        } else if (band_.ss == 0) {
            return band_.ah == 0 ? decodeDc(reader, window, c) && keep(reader, window)
                                 : reader.bits(1) || failBlock(reader);
        } else {
            decoded = band_.ah == 0
                          ? decodeAcFirst<true>(reader, window, c, band_.ss, band_.se, marks)
                          : decodeAcRefine(reader, window, c, history_->nonzero(block), marks);
            if (marks != 0) {
                markNonzero(block, marks);
            }
        }
        return decoded && keep(reader, window);
    }

    static bool keep(BitReader& reader, const BitReader::Window& window) {
        reader.keep(window);
        return true;
    }

    // Reads ahead, as BitReader::peek does before each code, through the window.
    static void readAheadForCode(BitReader& reader, BitReader::Window& window) {
        if (window.count < kMaxCodeLength) {
            reader.keep(window);
            reader.readAheadForCode();
            window = reader.window();
        }
    }

    // The DC difference of a block (at the scan's precision): sequential, or a first DC scan.
    bool decodeDc(BitReader& reader, BitReader::Window& window, ScanComponent& c) {
        const HuffmanTable& table = dcTables_[c.dcTable];
        // Most codes are read with their bits in one step; the rest as below.
        readAheadForCode(reader, window);
        if (window.count >= kMaxCodeLength) {
            const std::uint32_t look = window.ahead(kLookupBits);
            const std::uint32_t entry = table.lookup()[look];
            const int whole = HuffmanTable::wholeBits(entry);
            if (whole != 0) {
                const int size = HuffmanTable::symbolOf(entry);
                window.take(whole);
                const auto difference =
                    static_cast<std::int32_t>((look >> (kLookupBits - whole)) & ((1u << size) - 1));
                c.dcLevel += extend(difference, size);
                return dcLevelPossible(c) || (keep(reader, window) && failAt(reader));
            }
        }
        reader.keep(window);
        const auto dc = decodeSymbol(reader, table);
        if (!dc) {
            return false;
        }
        if (*dc > precision_ + 3) {
            return failAt(reader);
        }
        const auto dcBits = reader.bits(*dc);
        if (!dcBits) {
            return failBlock(reader);
        }
        c.dcLevel += extend(*dcBits, *dc);
        window = reader.window();
        return dcLevelPossible(c) || failAt(reader);
    }

    // The coefficients first..last of a block, coded for the first time: all AC coefficients of
    // a sequential scan, or (kBand) a progressive band, whose nonzero ones are set in `marks`.
    template <bool kBand>
    bool decodeAcFirst(BitReader& reader, BitReader::Window& window, const ScanComponent& c,
                       int first, int last, std::uint64_t& marks) {
        if (eobRun_ > 0) {
            --eobRun_;
            return true;
        }
        const HuffmanTable& table = acTables_[c.acTable];
        const std::uint32_t* lookup = table.lookup();
        // Most codes are read with their bits in one step (several at once where only their
        // count matters); the rest as below.
        for (int k = first; k <= last;) {
            readAheadForCode(reader, window);
            if (window.count >= kMaxCodeLength) {
                const std::uint32_t entry = lookup[window.ahead(kLookupBits)];
                if (!kBand && k + HuffmanTable::runNeed(entry) <= last &&
                    window.count - HuffmanTable::runLastStart(entry) >= kMaxCodeLength) {
                    window.take(HuffmanTable::runBits(entry));
                    const int advance = HuffmanTable::runAdvance(entry);
                    if (advance == 0) {
                        eobRun_ = 0;  // the end of this block only
                        return true;
                    }
                    k += advance;
                    continue;
                }
                const int whole = HuffmanTable::wholeBits(entry);
                const int rs = HuffmanTable::symbolOf(entry);
                if (whole != 0) {
                    if ((rs & 0x0F) != 0) {
                        const int at = k + (rs >> 4);
                        if (at <= last) {
                            window.take(whole);
                            if constexpr (kBand) {
                                marks |= std::uint64_t{1} << at;
                            }
                            k = at + 1;
                            continue;
                        }
                    } else if (rs == 0) {
                        window.take(whole);
                        eobRun_ = 0;  // the end of this block only
                        return true;
                    } else {
                        window.take(whole);
                        k += 16;
                        continue;
                    }
                }
            }
            reader.keep(window);
            const auto rs = decodeSymbol(reader, table);
            if (!rs) {
                return false;
            }
            const int run = *rs >> 4;
            const int size = *rs & 0x0F;
            if (size == 0) {
                if (run == 15) {
                    k += 16;
                    window = reader.window();
                    continue;
                }
                if (!kBand && run != 0) {
                    return failAt(reader);  // end-of-band runs exist in progressive scans only
                }
                if (!readEobRun(reader, run)) {
                    return false;
                }
                window = reader.window();
                return true;
            }
            k += run;
            if (k > last || size > precision_ + 2) {
                return failAt(reader);
            }
            if (!reader.bits(size)) {
                return failBlock(reader);
            }
            if constexpr (kBand) {
                marks |= std::uint64_t{1} << k;
            }
            ++k;
            window = reader.window();
        }
        return true;
    }

    // A run of blocks whose band holds nothing more: this one and 2^run - 1 + `run` bits more.
    bool readEobRun(BitReader& reader, int run) {
        std::uint32_t blocks = 1u << run;
        if (run > 0) {
            const auto extra = reader.bits(run);
            if (!extra) {
                return failBlock(reader);
            }
            blocks += static_cast<std::uint32_t>(*extra);
        }
        eobRun_ = blocks - 1;
        return true;
    }

    // The bits of coefficients from..to (inclusive; none when from > to).
    static std::uint64_t coefficientsFrom(int from, int to) {
        if (from > to) {
            return 0;
        }
        const std::uint64_t upTo =
            to == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (to + 1)) - 1;
        return upTo & (~std::uint64_t{0} << from);
    }

    // A refinement of a progressive band: one correction bit for every coefficient that was
    // already nonzero (`nonzero` before this block), and the coefficients that become nonzero
    // (magnitude one) in between, set in `marks`. Only what the bits are decides, so the
    // correction bits are taken together.
    bool decodeAcRefine(BitReader& reader, BitReader::Window& window, const ScanComponent& c,
                        std::uint64_t nonzero, std::uint64_t& marks) {
        const int last = band_.se;
        int k = band_.ss;
        if (eobRun_ == 0) {
            const HuffmanTable& table = acTables_[c.acTable];
            const std::uint32_t* lookup = table.lookup();
            // Codes with their bit in one step, the rest as below.
            while (k <= last) {
                readAheadForCode(reader, window);
                int zeros = 0;
                int size = 0;
                const std::uint32_t entry =
                    window.count >= kMaxCodeLength ? lookup[window.ahead(kLookupBits)] : 0;
                const int rs = HuffmanTable::symbolOf(entry);
                if (HuffmanTable::wholeBits(entry) != 0 && (rs & 0x0F) <= 1) {
                    window.take(HuffmanTable::wholeBits(entry));
                    if (rs == 0) {
                        eobRun_ = 1;  // this block's remaining corrections are read below
                        break;
                    }
                    zeros = rs >> 4;
                    size = rs & 0x0F;
                } else {
                    reader.keep(window);
                    const auto symbol = decodeSymbol(reader, table);
                    if (!symbol) {
                        return false;
                    }
                    zeros = *symbol >> 4;
                    size = *symbol & 0x0F;
                    if (size == 0 && zeros != 15) {
                        if (!readEobRun(reader, zeros)) {
                            return false;
                        }
                        ++eobRun_;  // this block's remaining corrections are read below
                        window = reader.window();
                        break;
                    }
                    if (size > 1 || (size == 1 && !reader.bits(1))) {
                        return size > 1 ? failAt(reader) : failBlock(reader);
                    }
                    window = reader.window();
                }
                // Skips `zeros` coefficients still zero, correcting the nonzero ones passed: up
                // to the zero after them, or past the band.
                const int zero = nthSetBit(~nonzero & coefficientsFrom(k, last), zeros);
                const int stop = zero <= last ? zero : last + 1;
                const int corrections = zero <= last
                                            ? stop - k - zeros
                                            : countOnes(nonzero & coefficientsFrom(k, last));
                if (!takeBits(reader, window, corrections)) {
                    return failBlock(reader);
                }
                k = stop;
                if (size == 1) {
                    if (k > last) {
                        reader.keep(window);
                        return failAt(reader);
                    }
                    marks |= std::uint64_t{1} << k;
                }
                ++k;
            }
        }
        if (eobRun_ > 0) {
            if (!takeBits(reader, window, countOnes(nonzero & coefficientsFrom(k, last)))) {
                return failBlock(reader);
            }
            --eobRun_;
        }
        return true;
    }

    // Takes `n` bits from `window`, or (when it holds fewer) from the reader, as
    // BitReader::takeBits does; the window stays in step with the reader.
    static bool takeBits(BitReader& reader, BitReader::Window& window, int n) {
        if (n <= window.count) {
            window.take(n);
            return true;
        }
        reader.keep(window);
        const bool taken = reader.takeBits(n);
        window = reader.window();
        return taken;
    }

    // The bytes a point's decisions lie in: up to the end of the 512-byte block its reader
    // reads in.
    static std::size_t neededBytes(const ScanPoint& point) {
        return (point.reader.pos() - 1) / kBlockSize * kBlockSize + kBlockSize;
    }

    // The last point in each of the few blocks before the current point's, for rewind().
    void keepEarlier(const ScanPoint& point) {
        earlier_[earlierNext_] = point;
        earlierNext_ = (earlierNext_ + 1) % kEarlierPoints;
        earlierCount_ = std::min(earlierCount_ + 1, kEarlierPoints);
    }

    // A coefficient of a progressive picture that becomes nonzero. A walk that is taken up
    // again notes it, to forget it when it goes back to its last point.
    void markNonzero(std::uint64_t block, std::uint64_t coefficients) {
        const std::uint64_t added = history_->mark(block, coefficients);
        if (added != 0 && resumable_) {
            marksSincePoint_.push_back({block, added});
        }
    }

    void forgetMarksSincePoint() {
        for (const auto& [block, coefficients] : marksSincePoint_) {
            history_->unmark(block, coefficients);
        }
        marksSincePoint_.clear();
    }

    const FrameComponent& frameOf(const ScanComponent& c) const { return components_[c.frame]; }

    static std::int32_t extend(std::int32_t value, int size) {
        return size == 0 || value >= (1 << (size - 1)) ? value : value - (1 << size) + 1;
    }

    // A block's mean level times eight lies within the sample range either side of zero; its
    // quantised DC times the quantiser (and the scan's scale) can exceed that by rounding only.
    std::int64_t dcLimit(const ScanComponent& c) const {
        const std::int64_t quant = std::max<std::int64_t>(1, dcQuant_[frameOf(c).quantTable]);
        const std::int64_t scale = std::int64_t{1} << band_.al;
        const std::int64_t limit = (std::int64_t{8} << (precision_ - 1)) + quant * scale;
        return limit / (quant * scale);
    }

    static bool dcLevelPossible(const ScanComponent& c) {
        return c.dcLevel >= -c.dcLimit && c.dcLevel <= c.dcLimit;
    }

    ByteSpan bytes_;
    std::array<HuffmanTable, 4> dcTables_;
    std::array<HuffmanTable, 4> acTables_;
    std::array<std::uint32_t, 4> dcQuant_{};
    std::array<FrameComponent, 4> components_{};
    std::size_t componentCount_ = 0;
    std::array<ScanComponent, 4> scan_{};
    std::size_t scanCount_ = 0;
    ScanBand band_;
    int precision_ = 8;
    std::uint32_t frameWidth_ = 0;
    std::uint32_t frameHeight_ = 0;
    int maxH_ = 1;
    int maxV_ = 1;
    std::uint32_t restartInterval_ = 0;
    bool frameSeen_ = false;
    bool progressive_ = false;
    // Progressive pictures only.
    std::optional<CoefficientHistory> history_;
    // The coefficients marked nonzero since the last point kept (none when it is not).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> marksSincePoint_;
    std::uint32_t eobRun_ = 0;
    int scans_ = 0;
    bool scanReached_ = false;
    Stop stop_;
    JpegDcTrail* trail_ = nullptr;
    bool trailTaken_ = false;

    // The scan being decoded.
    BitReader reader_;
    std::uint64_t mcus_ = 0;
    std::uint64_t mcu_ = 0;
    int nextRestart_ = 0;
    bool trailScan_ = false;

    // Where the last MCU that could be taken up again began.
    bool resumable_ = false;
    std::optional<ScanPoint> checkpoint_;
    static constexpr std::size_t kEarlierPoints = 8;
    std::array<ScanPoint, kEarlierPoints> earlier_{};
    std::size_t earlierNext_ = 0;
    std::size_t earlierCount_ = 0;
    std::size_t lastSize_ = 0;
};

JpegValidation validateJpeg(ByteSpan bytes, JpegDcTrail* trail) {
    return JpegDecodeWalk().run(bytes, trail);
}

JpegDecoding::JpegDecoding() : walk_(std::make_unique<JpegDecodeWalk>(true)) {}
JpegDecoding::~JpegDecoding() = default;
JpegDecoding::JpegDecoding(JpegDecoding&&) noexcept = default;
JpegDecoding& JpegDecoding::operator=(JpegDecoding&&) noexcept = default;

// Only a walk that can be taken up again is worth copying; any other decodes from the start.
JpegDecoding::JpegDecoding(const JpegDecoding& other)
    : walk_(other.walk_ && other.walk_->resumable() ? std::make_unique<JpegDecodeWalk>(*other.walk_)
                                                    : std::make_unique<JpegDecodeWalk>(true)) {}

JpegDecoding& JpegDecoding::operator=(const JpegDecoding& other) {
    if (this != &other) {
        *this = JpegDecoding(other);
    }
    return *this;
}

JpegValidation JpegDecoding::validate(ByteSpan bytes, JpegDcTrail* trail) {
    if (!walk_) {
        walk_ = std::make_unique<JpegDecodeWalk>(true);
    }
    if (walk_->canResume(bytes, trail)) {
        return walk_->resume(bytes, trail);
    }
    *walk_ = JpegDecodeWalk(true);
    return walk_->run(bytes, trail);
}

std::size_t JpegDecoding::resumesAt() const {
    return walk_ ? walk_->resumesAt() : 0;
}

bool JpegDecoding::rewind(std::size_t size) {
    return walk_ && walk_->rewind(size);
}

std::size_t JpegDecoding::trailKept() const {
    return walk_ ? walk_->trailKept() : 0;
}

bool continuesAcrossJoin(const JpegDcTrail& trail, std::size_t join) {
    const std::size_t perLine = static_cast<std::size_t>(trail.mcusPerLine);
    const std::vector<std::int32_t>& level = trail.levels;
    const auto first = static_cast<std::size_t>(
        std::lower_bound(trail.offsets.begin(), trail.offsets.end(), join) - trail.offsets.begin());
    const std::size_t rowsBefore = perLine == 0 ? 0 : first / perLine;
    if (rowsBefore < kRowsToCompare + 1 || first >= level.size()) {
        return true;  // too little of the picture on one side to tell
    }
    const auto jump = [&](std::size_t mcu) {
        return std::abs(std::int64_t{level[mcu]} - level[mcu - perLine]);
    };
    // How far each row of the picture before the join lies from the row above it.
    std::vector<std::int64_t> rowJumps;
    for (std::size_t row = 1; row < rowsBefore; ++row) {
        std::int64_t sum = 0;
        for (std::size_t mcu = row * perLine; mcu < (row + 1) * perLine; ++mcu) {
            sum += jump(mcu);
        }
        rowJumps.push_back(sum / static_cast<std::int64_t>(perLine));
    }
    const auto median = [](std::vector<std::int64_t> jumps) {
        const auto middle = jumps.begin() + static_cast<long>(jumps.size() / 2);
        std::nth_element(jumps.begin(), middle, jumps.end());
        return *middle;
    };
    const std::size_t nearby = std::min(kNearbyRows, rowJumps.size());
    const std::int64_t typical = std::max(
        median(rowJumps), median(std::vector<std::int64_t>(
                              rowJumps.end() - static_cast<long>(nearby), rowJumps.end())));
    // The MCUs after the join against the ones above them: a row's worth, or what there is.
    const std::size_t last = std::min(level.size(), first + perLine);
    std::int64_t sum = 0;
    for (std::size_t mcu = first; mcu < last; ++mcu) {
        sum += jump(mcu);
    }
    const auto count = static_cast<std::int64_t>(last - first);
    if (count < static_cast<std::int64_t>((perLine + 3) / 4)) {
        return true;
    }
    return sum <= count * (kJumpFactor * typical + kJumpSlack);
}

}  // namespace qvx
