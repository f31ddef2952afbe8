#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "carving/jpeg_entropy_data.h"
#include "carving/jpeg_markers.h"
#include "carving/picture_end.h"
#include "carving/tiff_view.h"

namespace qvx {

namespace {

using namespace jpeg;

constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint16_t kMpEntryTag = 0xB002;
constexpr std::size_t kMpEntrySize = 16;

// The further pictures that a multi-picture index (APP2 "MPF") places after the first:
// `end` the furthest end it declares (0 when it lists none), `inBytes` whether all of them lie
// in `file` and start with a JPEG start marker where the index says. `segment` is the
// segment's payload; `segmentStart` its offset in the file. Offsets in the index count from
// its TIFF header. An index whose pictures do not start where it says is not believed (end 0).
struct MultiPictureExtent {
    std::uint64_t end = 0;
    bool inBytes = true;
};

MultiPictureExtent multiPictureExtent(ByteSpan file, ByteSpan segment, std::size_t segmentStart) {
    MultiPictureExtent extent;
    if (!hasText(segment, 0, std::string_view("MPF\0", 4))) {
        return extent;
    }
    const std::size_t headerStart = segmentStart + 4;
    const auto tiff = TiffView::open(segment.subspan(4));
    if (!tiff) {
        return extent;
    }
    const std::size_t ifd = tiff->u32(4);
    const std::size_t entries = tiff->u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        if (!fits(tiff->bytes(), at, 12)) {
            return {};
        }
        const auto entry = tiff->entry(at);
        if (entry.tag != kMpEntryTag || !fits(tiff->bytes(), entry.valueOffset, entry.valueBytes)) {
            continue;
        }
        for (std::size_t p = 0; p + kMpEntrySize <= entry.valueBytes; p += kMpEntrySize) {
            const std::uint64_t size = tiff->u32(entry.valueOffset + p + 4);
            const std::uint64_t offset = tiff->u32(entry.valueOffset + p + 8);
            if (offset == 0) {
                continue;  // the first picture: the file itself
            }
            const std::uint64_t start = headerStart + offset;
            if (!fits(file.size(), start, size)) {
                extent.inBytes = false;
            } else if (u8(file, start) != kMarkerStart || u8(file, start + 1) != kStartOfImage) {
                return {};
            }
            extent.end = std::max(extent.end, start + size);
        }
    }
    return extent;
}

// Markers that may stand between segments: frames, tables, scans, restarts, applications,
// comments and the JPEG extensions. The rest (0x02 to 0xBF) are reserved: an 0xFF before one
// of them is damage, not a marker.
constexpr bool isKnownMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker != 0xFF;
}

// The first 512-byte block (counted from the picture's first byte, so a sector of the disk)
// at or after `from` and before `to` that holds only zeros: entropy-coded data never does,
// so it is where a picture's data was replaced (a sector that could not be read, a block of
// another file written over it).
std::size_t firstZeroBlock(ByteSpan bytes, std::size_t from, std::size_t to) {
    constexpr std::size_t kBlock = 512;
    for (std::size_t block = (from + kBlock - 1) / kBlock * kBlock; block + kBlock <= to;
         block += kBlock) {
        const ByteSpan data = bytes.subspan(block, kBlock);
        if (std::all_of(data.begin(), data.end(), [](std::byte b) { return b == std::byte{0}; })) {
            return block;
        }
    }
    return to;
}

class JpegWalk {
  public:
    explicit JpegWalk(ByteSpan bytes) : bytes_(bytes) {}

    // Where the entropy-coded data of the first scan starts; 0 before run() found it.
    std::size_t firstScanData() const { return firstScanData_; }
    // After run(): the bytes end inside the first scan's entropy-coded data, their last byte
    // not an 0xFF that a marker may follow.
    bool firstScanRunsOut() const { return firstScanRunsOut_; }
    // After run(): the scans begun (a progressive picture has several).
    std::size_t scans() const { return scans_; }
    // After run(): an application segment holds a multi-picture index.
    bool hasMultiPictureIndex() const {
        return std::any_of(
            multiPictureSegments_.begin(), multiPictureSegments_.end(), [&](const Segment& s) {
                return hasText(bytes_.subspan(s.start, s.length), 0, std::string_view("MPF\0", 4));
            });
    }

    StructureWalk run() {
        if (u8(bytes_, 0) != kMarkerStart || u8(bytes_, 1) != kStartOfImage) {
            return damaged(0);
        }
        std::size_t pos = 2;
        while (pos < bytes_.size()) {
            const std::size_t markerAt = pos;
            if (u8(bytes_, pos) != kMarkerStart) {
                return damaged(pos);  // not a marker where one must be
            }
            while (pos < bytes_.size() && u8(bytes_, pos) == kMarkerStart) {
                ++pos;  // fill bytes
            }
            if (pos >= bytes_.size()) {
                break;
            }
            const std::uint8_t marker = u8(bytes_, pos);
            ++pos;
            if (marker == kEndOfImage) {
                return ended(pos);
            }
            if (marker == kStartOfImage || !(isKnownMarker(marker) || marker == 0x01)) {
                return damaged(markerAt);
            }
            if (isRestartMarker(marker) || marker == 0x01) {
                continue;  // markers without a length
            }
            if (!fits(bytes_, pos, 2)) {
                break;
            }
            const std::size_t length = be16(bytes_, pos);
            if (length < 2) {
                return damaged(markerAt);
            }
            if (!fits(bytes_, pos, length)) {
                return runOut(pos + length);  // the bytes end inside this segment
            }
            if (marker == kApp2) {
                multiPictureSegments_.push_back({pos + 2, length - 2});
            }
            pos += length;
            if (marker == kStartOfScan) {
                ++scans_;
                const bool first = firstScanData_ == 0;
                if (first) {
                    firstScanData_ = pos;
                }
                pos = skipEntropyCodedData(bytes_, pos);
                firstScanRunsOut_ = first && pos == bytes_.size();
            }
        }
        return runOut(bytes_.size());
    }

  private:
    struct Segment {
        std::size_t start;
        std::size_t length;
    };

    StructureWalk ended(std::size_t endOfImage) const {
        MultiPictureExtent further;
        for (const Segment& segment : multiPictureSegments_) {
            const auto extent = multiPictureExtent(
                bytes_, bytes_.subspan(segment.start, segment.length), segment.start);
            further.end = std::max(further.end, extent.end);
            further.inBytes = further.inBytes && extent.inBytes;
        }
        const std::uint64_t reach = std::max<std::uint64_t>(endOfImage, further.end);
        if (!further.inBytes) {
            return {std::nullopt, bytes_.size(), reach};
        }
        const auto end = static_cast<std::size_t>(reach);
        return {end, end, reach};
    }

    // The bytes stop being a JPEG at `at`; entropy-coded data before it that holds a block of
    // zeros stops there already.
    StructureWalk damaged(std::size_t at) const {
        const std::size_t valid =
            firstScanData_ == 0 ? at : firstZeroBlock(bytes_, firstScanData_, at);
        return {std::nullopt, valid, valid};
    }

    StructureWalk runOut(std::uint64_t reach) const {
        StructureWalk walk = damaged(bytes_.size());
        if (walk.valid == bytes_.size()) {
            walk.reach = reach;
        }
        return walk;
    }

    ByteSpan bytes_;
    std::vector<Segment> multiPictureSegments_;
    std::size_t firstScanData_ = 0;
    bool firstScanRunsOut_ = false;
    std::size_t scans_ = 0;
};

}  // namespace

StructureWalk walkJpeg(ByteSpan bytes) {
    return JpegWalk(bytes).run();
}

std::optional<std::size_t> jpegOpenScan(ByteSpan head) {
    JpegWalk walk(head);
    walk.run();
    if (!walk.firstScanRunsOut() || walk.hasMultiPictureIndex()) {
        return std::nullopt;
    }
    return walk.firstScanData();
}

JpegExtent jpegExtent(ByteSpan bytes) {
    JpegWalk walk(bytes);
    const StructureWalk found = walk.run();
    if (!found.end) {
        return {{std::min(found.valid, bytes.size()), false}, true};
    }
    const std::size_t end = std::min(*found.end, bytes.size());
    constexpr std::size_t kBlock = 512;
    // Between two scans lie tables and headers, and a piece of another picture could end in
    // what passes for them: only decoding joins the scans.
    bool doubtful = walk.scans() > 1;
    if (walk.firstScanData() != 0) {
        for (std::size_t block = (walk.firstScanData() + kBlock - 1) / kBlock * kBlock;
             block + kBlock <= end && !doubtful; block += kBlock) {
            doubtful = !couldBeEntropyCoded(bytes.subspan(block, kBlock));
        }
    }
    return {{end, true}, doubtful};
}

}  // namespace qvx
