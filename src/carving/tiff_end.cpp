#include <algorithm>
#include <vector>

#include "carving/picture_end.h"
#include "carving/tiff_view.h"

namespace qvx {

namespace {

// Magic numbers after the byte order mark: TIFF, and the RAW variants that keep TIFF's layout.
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kOlympusRawMagic = 0x4F52;    // "IIRO" / "MMOR"
constexpr std::uint16_t kOlympusRawMagic2 = 0x5352;   // "IIRS"
constexpr std::uint16_t kPanasonicRawMagic = 0x0055;  // "IIU\0"

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 12;

// Tags whose values are the offsets of further directories.
constexpr std::uint16_t kSubIfds = 330;
constexpr std::uint16_t kExifIfd = 34665;
constexpr std::uint16_t kGpsIfd = 34853;
constexpr std::uint16_t kInteroperabilityIfd = 40965;

// Tags that place data blocks: an offsets tag and the tag of the matching byte counts.
struct BlockTags {
    std::uint16_t offsets;
    std::uint16_t byteCounts;
};
constexpr BlockTags kBlockTags[] = {
    {273, 279},  // StripOffsets, StripByteCounts
    {324, 325},  // TileOffsets, TileByteCounts
    {513, 514},  // JPEGInterchangeFormat, JPEGInterchangeFormatLength
};

// Bounds on the walk, far above any real file, so a crafted one cannot make it run long.
constexpr std::size_t kMostDirectories = 1024;
constexpr std::size_t kMostEntries = std::size_t{1} << 20;
constexpr std::size_t kMostBlocks = std::size_t{1} << 20;

bool isTiffMagic(std::uint16_t magic) {
    return magic == kTiffMagic || magic == kOlympusRawMagic || magic == kOlympusRawMagic2 ||
           magic == kPanasonicRawMagic;
}

bool isDirectoryTag(std::uint16_t tag) {
    return tag == kSubIfds || tag == kExifIfd || tag == kGpsIfd || tag == kInteroperabilityIfd;
}

class TiffWalk {
  public:
    explicit TiffWalk(const TiffView& tiff) : tiff_(tiff) {}

    // The furthest byte reached, or nothing when something lies outside the bytes (the file
    // was cut short) or its size cannot be told.
    std::optional<std::size_t> run(std::size_t firstDirectory) {
        pending_.push_back(firstDirectory);
        while (!pending_.empty()) {
            const std::size_t offset = pending_.back();
            pending_.pop_back();
            if (offset == 0 || std::find(seen_.begin(), seen_.end(), offset) != seen_.end()) {
                continue;
            }
            if (seen_.size() == kMostDirectories || !directory(offset)) {
                return std::nullopt;
            }
            seen_.push_back(offset);
        }
        return furthest_;
    }

  private:
    void reach(std::size_t end) { furthest_ = std::max(furthest_, end); }

    bool directory(std::size_t offset) {
        const ByteSpan bytes = tiff_.bytes();
        if (!fits(bytes, offset, 2)) {
            return false;
        }
        const std::size_t count = tiff_.u16(offset);
        const std::size_t table = offset + 2;
        const std::size_t tableBytes = count * kEntrySize + 4;  // entries, next-directory link
        entriesRead_ += count;
        if (!fits(bytes, table, tableBytes) || entriesRead_ > kMostEntries) {
            return false;
        }
        reach(table + tableBytes);
        pending_.push_back(tiff_.u32(table + count * kEntrySize));

        std::vector<TiffView::Entry> blocks[2][std::size(kBlockTags)];
        for (std::size_t i = 0; i < count; ++i) {
            const auto entry = tiff_.entry(table + i * kEntrySize);
            if (entry.valueBytes == 0) {
                continue;  // unknown type: its size cannot be told, nor is it needed
            }
            if (!fits(bytes, entry.valueOffset, entry.valueBytes)) {
                return false;
            }
            reach(entry.valueOffset + entry.valueBytes);
            if (isDirectoryTag(entry.tag)) {
                if (pending_.size() + entry.count > kMostDirectories) {
                    return false;
                }
                for (std::size_t v = 0; v < entry.count; ++v) {
                    pending_.push_back(tiff_.integerValue(entry, v));
                }
            }
            for (std::size_t k = 0; k < std::size(kBlockTags); ++k) {
                if (entry.tag == kBlockTags[k].offsets) {
                    blocks[0][k].push_back(entry);
                } else if (entry.tag == kBlockTags[k].byteCounts) {
                    blocks[1][k].push_back(entry);
                }
            }
        }
        for (std::size_t k = 0; k < std::size(kBlockTags); ++k) {
            if (!dataBlocks(blocks[0][k], blocks[1][k])) {
                return false;
            }
        }
        return true;
    }

    // The blocks that an offsets entry and its byte-counts entry place. Offsets without
    // matching non-zero counts leave the size unknown.
    bool dataBlocks(const std::vector<TiffView::Entry>& offsets,
                    const std::vector<TiffView::Entry>& counts) {
        if (offsets.empty()) {
            return true;
        }
        if (offsets.size() != 1 || counts.size() != 1 || offsets[0].count != counts[0].count) {
            return false;
        }
        blocksRead_ += offsets[0].count;
        if (blocksRead_ > kMostBlocks) {
            return false;
        }
        for (std::size_t i = 0; i < offsets[0].count; ++i) {
            const std::size_t start = tiff_.integerValue(offsets[0], i);
            const std::size_t length = tiff_.integerValue(counts[0], i);
            if (length == 0 || !fits(tiff_.bytes(), start, length)) {
                return false;
            }
            reach(start + length);
        }
        return true;
    }

    const TiffView& tiff_;
    std::vector<std::size_t> pending_;
    std::vector<std::size_t> seen_;
    std::size_t furthest_ = kHeaderSize;
    std::size_t entriesRead_ = 0;
    std::size_t blocksRead_ = 0;
};

}  // namespace

std::optional<std::size_t> tiffEnd(ByteSpan bytes) {
    const auto tiff = TiffView::open(bytes);
    if (!tiff || !fits(bytes, 0, kHeaderSize) || !isTiffMagic(tiff->u16(2))) {
        return std::nullopt;
    }
    return TiffWalk(*tiff).run(tiff->u32(4));
}

}  // namespace qvx
