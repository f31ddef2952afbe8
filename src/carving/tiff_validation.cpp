/*
 * Checks a TIFF's pictures by decoding its strips, tiles and thumbnails, not only by walking its
 * directories. TiffCheck walks the directories through a DirectoryQueue; each one fills an Image
 * with the tags that shape its blocks and queues the Blocks that can be decoded. Once every
 * directory is read, checkBlocks decodes those blocks in file order through tiff::checkStrip,
 * skipping ones the caller settled before. run() then folds the earliest failure, the byte ranges
 * proven to belong to the picture and the Deflate strips into a TiffValidation. The queries
 * uncheckedIn and checksumEnd read the merged, sorted ranges that result() builds.
 */
#include "carving/tiff_validation.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include "carving/picture_format.h"
#include "carving/tiff_directories.h"
#include "carving/tiff_validation_strips.h"
#include "carving/tiff_view.h"

namespace qvx {

namespace {

using tiff::Coding;
using tiff::kBlockTags;
using tiff::kEntrySize;
using tiff::kHeaderSize;
using tiff::Layout;
using tiff::StripShape;

// Size of the blocks that repeatedBlock scans, aligned to the start of the bytes.
constexpr std::size_t kBlockSize = 512;

// Tags read here.
constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kFillOrder = 266;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kRowsPerStrip = 278;
constexpr std::uint16_t kPlanarConfiguration = 284;
constexpr std::uint16_t kTileWidth = 322;
constexpr std::uint16_t kTileLength = 323;
constexpr std::uint16_t kJpegTables = 347;

// Images past these bounds are not decoded: no camera or scanner makes them, and their strips'
// sizes would overflow the arithmetic.
constexpr std::uint64_t kLargestSide = std::uint64_t{1} << 24;
// Bounds the sum of BitsPerSample, so that width times bits stays well inside 64 bits.
constexpr std::uint64_t kMostBitsPerPixel = 1024;

// One strip, tile or thumbnail, and how it is coded.
struct Block {
    // Kept as size_t although later code treats it as possibly past the end of the bytes.
    std::size_t offset = 0;
    std::uint64_t length = 0;
    Coding coding = Coding::Unchecked;
    StripShape shape;
    ByteSpan tables;
};

// What one directory says about the image it describes.
struct Image {
    std::uint64_t width = 0;
    std::uint64_t length = 0;
    std::uint64_t bitsPerSample = 1;
    std::uint64_t bitsPerPixel = 0;  // the sum of BitsPerSample's values, when given for each
    std::uint64_t samples = 1;
    // With no RowsPerStrip tag, the whole image is one strip, because shape() takes the smaller of
    // this and the length.
    std::uint64_t rowsPerStrip = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t planar = 1;
    std::uint64_t tileWidth = 0;
    std::uint64_t tileLength = 0;
    std::uint32_t compression = 1;
    std::uint32_t fillOrder = 1;
    ByteSpan tables;

    // With planar 2 each strip holds one sample, so a row holds only bitsPerSample bits per pixel.
    // Otherwise it uses the sum of the listed bits, or bitsPerSample times samples when no sum was
    // read.
    std::uint64_t pixelBits() const {
        if (planar == 2) {
            return bitsPerSample;
        }
        return bitsPerPixel != 0 ? bitsPerPixel : bitsPerSample * samples;
    }

    // Each bound here is something shape() needs: with it, rowBytes and the strip arithmetic below
    // cannot overflow or divide by zero.
    bool sound() const {
        const std::uint64_t bits = pixelBits();
        return width > 0 && width <= kLargestSide && length > 0 && length <= kLargestSide &&
               bits > 0 && bits <= kMostBitsPerPixel && samples > 0 && rowsPerStrip > 0 &&
               (planar == 1 || planar == 2);
    }

    // The shape of strip `index`, or of any tile; nothing when the directory tells too little.
    std::optional<StripShape> shape(Layout layout, std::size_t index) const {
        if (!sound()) {
            return std::nullopt;
        }
        if (layout == Layout::Tiles) {
            if (tileWidth == 0 || tileWidth > kLargestSide || tileLength == 0 ||
                tileLength > kLargestSide) {
                return std::nullopt;
            }
            // Rows are padded to whole bytes: for example, 100 pixels of 24 bits take (2400 + 7) /
            // 8 = 300 bytes.
            const std::uint64_t rowBytes = (tileWidth * pixelBits() + 7) / 8;
            return StripShape{rowBytes, rowBytes * tileLength, rowBytes * tileLength};
        }
        const std::uint64_t rowBytes = (width * pixelBits() + 7) / 8;
        const std::uint64_t rows = std::min(rowsPerStrip, length);
        // perPlane is the number of strips in one plane; the modulo below wraps strips of later
        // planes back onto the same rows.
        const std::uint64_t perPlane = (length + rows - 1) / rows;
        // Example: length 50 and 16 rows per strip give 4 strips per plane. Strip 3 (or strip 7 of
        // the second plane) starts at row 48 and holds only 2 rows, so it has 600 bytes at 300 per
        // row, while a full strip has 4800.
        const std::uint64_t first = index % perPlane * rows;
        return StripShape{rowBytes, std::min(rows, length - first) * rowBytes, rows * rowBytes};
    }
};

// at is where a fault shows; suspectFrom is the earliest byte the fault may come from. It is at
// most at.
struct Failure {
    std::size_t at = 0;
    std::size_t suspectFrom = 0;
};

// The first 512-byte block (counted from the picture's start) inside [from, to) that repeats
// one value: no compressed data does (zeros decode as literals for a long way).
std::optional<std::size_t> repeatedBlock(ByteSpan bytes, std::size_t from, std::size_t to) {
    // Rounds from up to the next multiple of 512: from 1000 starts at 1024. Only whole blocks that
    // end by `to` are tested.
    for (std::size_t at = (from + kBlockSize - 1) / kBlockSize * kBlockSize; at + kBlockSize <= to;
         at += kBlockSize) {
        const ByteSpan block = bytes.subspan(at, kBlockSize);
        if (std::all_of(block.begin(), block.end(), [&](std::byte b) { return b == block[0]; })) {
            return at;
        }
    }
    return std::nullopt;
}

// Checks one TIFF. Construct it, then call run() once: run() empties the queue and moves the
// checksummed strips into the result.
class TiffCheck {
  public:
    TiffCheck(const TiffView& tiff, std::size_t firstDirectory, std::size_t settled)
        : tiff_(tiff), directories_(firstDirectory), settledBefore_(settled) {
        // The header always counts as checked, even when nothing else is.
        cover(0, kHeaderSize);
        // A first directory inside the header is a fault of the offset field at byte 4. The walk
        // still goes on, so other parts are noted.
        if (firstDirectory < kHeaderSize) {
            fail({4, 4});
        }
    }

    TiffValidation run() {
        while (const auto offset = directories_.next()) {
            directory(*offset);
        }
        // Hitting the directory bound leaves parts unread, so the end cannot be told.
        complete_ = complete_ && !directories_.overflowed();
        checkBlocks();
        return result();
    }

  private:
    std::size_t size() const { return tiff_.bytes().size(); }

    // Ranges are clipped to the bytes and may overlap or repeat; result() sorts and merges them.
    void cover(std::size_t from, std::uint64_t to) {
        to = std::min<std::uint64_t>(to, size());
        if (from < to) {
            covered_.emplace_back(from, static_cast<std::size_t>(to));
        }
    }

    // Of all faults, only the one that shows earliest is kept.
    void fail(Failure failure) {
        if (!failure_ || failure.at < failure_->at) {
            failure_ = failure;
        }
    }

    // Notes a part of the picture; false when it lies (partly) past the bytes.
    bool inBytes(std::uint64_t offset, std::uint64_t length) {
        // Parts past the bytes still raise furthest_, so an unfinished file still shows how far it
        // reaches.
        furthest_ = std::max(furthest_, offset + length);
        if (!fits(size(), offset, length)) {
            complete_ = false;
            return false;
        }
        return true;
    }

    void directory(std::size_t offset) {
        if (!inBytes(offset, 2)) {
            return;
        }
        const std::size_t count = tiff_.u16(offset);
        // An empty directory is a fault here, though the structure walk accepts it.
        if (count == 0) {
            fail({offset, offset});
            return;
        }
        const std::size_t table = offset + 2;
        const std::uint64_t tableBytes = count * kEntrySize + 4;  // entries, next-directory link
        entriesRead_ += count;
        if (entriesRead_ > tiff::kMostEntries) {
            complete_ = false;
            return;
        }
        if (!inBytes(table, tableBytes)) {
            return;
        }
        // Only a directory table that lies wholly in the bytes is marked checked.
        cover(offset, table + tableBytes);
        directories_.add(tiff_.u32(table + count * kEntrySize));

        Image image;
        // For each kind of block, [0] holds the offsets entry and [1] holds the byte-counts entry;
        // a later entry with the same tag replaces an earlier one.
        std::optional<TiffView::Entry> blocks[2][std::size(kBlockTags)];
        // A single duplicated block tag leaves the sizes of every kind of block in this directory
        // unknown.
        bool repeated = false;
        for (std::size_t i = 0; i < count; ++i) {
            const auto entry = tiff_.entry(table + i * kEntrySize);
            // Entries whose values lie past the bytes are skipped whole, so their tags leave the
            // Image at its defaults.
            if (entry.valueBytes == 0 || !inBytes(entry.valueOffset, entry.valueBytes)) {
                continue;  // an unknown type tells no size, nor is its value needed
            }
            if (tiff::isDirectoryTag(entry.tag)) {
                if (!directories_.hasRoomFor(entry.count)) {
                    complete_ = false;
                    return;
                }
                for (std::size_t v = 0; v < entry.count; ++v) {
                    directories_.add(tiff_.integerValue(entry, v));
                }
            }
            for (std::size_t k = 0; k < std::size(kBlockTags); ++k) {
                for (int side = 0; side < 2; ++side) {
                    if (entry.tag ==
                        (side == 0 ? kBlockTags[k].offsets : kBlockTags[k].byteCounts)) {
                        repeated = repeated || blocks[side][k].has_value();
                        blocks[side][k] = entry;
                        // The values that place blocks are marked checked because they were read
                        // in full.
                        cover(entry.valueOffset, entry.valueOffset + entry.valueBytes);
                    }
                }
            }
            read(image, entry);
        }
        for (std::size_t k = 0; k < std::size(kBlockTags); ++k) {
            if (blocks[0][k]) {
                if (repeated || !blocks[1][k] || blocks[0][k]->count != blocks[1][k]->count) {
                    sizeKnown_ = false;  // the blocks' sizes cannot be told
                    continue;
                }
                placeBlocks(image, kBlockTags[k].layout, *blocks[0][k], *blocks[1][k]);
            }
        }
    }

    void read(Image& image, const TiffView::Entry& entry) const {
        // Every tag takes only its first value here, cut to 32 bits; BitsPerSample alone also sums
        // its values.
        const std::uint32_t first = tiff_.integerValue(entry, 0);
        switch (entry.tag) {
            case kImageWidth:
                image.width = first;
                break;
            case kImageLength:
                image.length = first;
                break;
            case kBitsPerSample:
                image.bitsPerSample = first;
                image.bitsPerPixel = 0;
                // At most 64 values are summed. With each kept to 32 bits, the sum cannot
                // overflow.
                for (std::size_t v = 0; v < std::min<std::size_t>(entry.count, 64); ++v) {
                    image.bitsPerPixel += tiff_.integerValue(entry, v);
                }
                break;
            case kCompression:
                image.compression = first;
                break;
            case kFillOrder:
                image.fillOrder = first;
                break;
            case kSamplesPerPixel:
                image.samples = first;
                break;
            case kRowsPerStrip:
                image.rowsPerStrip = first;
                break;
            case kPlanarConfiguration:
                image.planar = first;
                break;
            case kTileWidth:
                image.tileWidth = first;
                break;
            case kTileLength:
                image.tileLength = first;
                break;
            case kJpegTables:
                // inBytes already confirmed that this value lies in the bytes, so the subspan
                // stays in range.
                image.tables = tiff_.bytes().subspan(entry.valueOffset,
                                                     static_cast<std::size_t>(entry.valueBytes));
                break;
            default:
                break;
        }
    }

    void placeBlocks(const Image& image, Layout layout, const TiffView::Entry& offsets,
                     const TiffView::Entry& counts) {
        // Counted across all directories, so the bound holds for the file as a whole.
        blocksRead_ += offsets.count;
        if (blocksRead_ > tiff::kMostBlocks) {
            complete_ = false;
            return;
        }
        // Bits stored in reverse order are not read here.
        const Coding coding = layout == Layout::Thumbnail ? Coding::Jpeg
                              : image.fillOrder != 1      ? Coding::Unchecked
                                                          : tiff::codingOf(image.compression);
        for (std::size_t i = 0; i < offsets.count; ++i) {
            Block block;
            block.offset = tiff_.integerValue(offsets, i);
            block.length = tiff_.integerValue(counts, i);
            if (block.length == 0) {
                furthest_ = std::max<std::uint64_t>(furthest_, block.offset);
                sizeKnown_ = false;
                continue;
            }
            // A block past the end is still queued; checkBlocks marks it unsettled instead of
            // decoding it.
            inBytes(block.offset, block.length);
            block.coding = coding;
            block.tables = layout == Layout::Thumbnail ? ByteSpan{} : image.tables;
            // Strip codings need the strip's shape, and a block whose shape cannot be told is not
            // decoded. JPEG data needs no shape.
            if (coding != Coding::Jpeg && coding != Coding::Unchecked) {
                const auto shape = image.shape(layout, i);
                if (!shape || shape->rowBytes == 0 || shape->minBytes == 0) {
                    block.coding = Coding::Unchecked;
                } else {
                    block.shape = *shape;
                }
            }
            // Only blocks that will be decoded are kept, so decodable_ means at least one such
            // block exists.
            if (block.coding != Coding::Unchecked) {
                decodable_ = true;
                blocks_.push_back(block);
            }
        }
    }

    // Decodes the blocks in the order they lie (a block that overlaps one decoded before is
    // left alone: the work stays within the bytes' size).
    void checkBlocks() {
        // The sort is stable, so blocks at the same offset keep the order of their directories,
        // and the first one is the one decoded.
        std::stable_sort(blocks_.begin(), blocks_.end(),
                         [](const Block& a, const Block& b) { return a.offset < b.offset; });
        std::uint64_t decodedEnd = 0;
        for (const Block& block : blocks_) {
            const std::uint64_t end = block.offset + block.length;
            // decodedEnd only grows, so the work is bounded by the bytes' size however many blocks
            // overlap.
            if (block.offset < decodedEnd) {
                continue;
            }
            if (block.offset >= size()) {
                unsettled(block.offset);
                continue;
            }
            decodedEnd = end;
            // The caller settled every byte of this block before: it counts as decoded and checked
            // without being decoded again.
            if (end <= settledBefore_) {
                if (block.coding == Coding::Deflate) {
                    checksummedStrips_.emplace_back(block.offset, static_cast<std::size_t>(end));
                }
                decoded_ = true;
                checksummed_ = checksummed_ && block.coding == Coding::Deflate;
                cover(block.offset, end);
                continue;
            }
            if (block.coding == Coding::Deflate) {
                checksummedStrips_.emplace_back(
                    block.offset, static_cast<std::size_t>(std::min<std::uint64_t>(end, SIZE_MAX)));
            }
            checkBlock(block);
        }
    }

    void checkBlock(const Block& block) {
        // The block may run past the bytes; only what exists is decoded, and whole tells the
        // decoder so.
        const std::size_t available =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.length, size() - block.offset));
        bool whole = available == block.length;
        const auto repeated = repeatedBlock(tiff_.bytes(), block.offset, block.offset + available);
        // Decoding stops at a block of one repeated value, and the strip is not treated as whole.
        const std::size_t checkedBytes = repeated ? *repeated - block.offset : available;
        whole = whole && !repeated;
        const tiff::StripCheck check =
            tiff::checkStrip(block.coding, tiff_.bytes().subspan(block.offset, checkedBytes), whole,
                             block.shape, block.tables);
        if (!check.decoded) {
            return;  // nothing told: its bytes stay unchecked
        }
        decoded_ = true;
        checksummed_ = checksummed_ && block.coding == Coding::Deflate;
        const bool deflate = block.coding == Coding::Deflate;
        if (check.failedAt) {
            fail({block.offset + *check.failedAt, block.offset + check.suspectFrom});
            // Only the bytes before where the fault may begin are the strip's for sure.
            cover(block.offset, block.offset + check.suspectFrom);
            unsettled(block.offset);
            return;
        }
        // A repeated block inside Deflate data makes the whole strip suspect, so none of it is
        // marked checked.
        cover(block.offset, block.offset + (repeated && deflate ? 0 : checkedBytes));
        if (repeated) {
            // For Deflate, the fault may start anywhere in the strip; for other codings it starts
            // at the repeated block.
            fail({*repeated, deflate ? block.offset : *repeated});
        }
        if (!whole) {
            unsettled(block.offset);
        }
    }

    // settled_ is the lowest offset whose block could still change when more bytes arrive.
    void unsettled(std::size_t offset) { settled_ = std::min(settled_, offset); }

    // Call once: it moves checksummedStrips_ out.
    TiffValidation result() {
        TiffValidation v;
        v.decoded = decoded_;
        v.decodable = decodable_;
        // The result counts as checksummed only if something was decoded and every decoded block
        // was Deflate.
        v.checksummed = decoded_ && checksummed_;
        if (failure_) {
            v.valid = failure_->at;
            v.suspectFrom = failure_->suspectFrom;
        } else if (complete_ && sizeKnown_) {
            v.valid = static_cast<std::size_t>(std::min<std::uint64_t>(furthest_, size()));
            v.ended = true;
        } else {
            v.valid = size();
        }
        if (!failure_) {
            v.suspectFrom = v.valid;
        }
        // Nothing past a fault or past the file's end can be settled.
        v.settled = std::min(settled_, v.valid);
        v.checksummedStrips = std::move(checksummedStrips_);
        // The ranges are sorted by start and merged, including ones that only touch. This leaves
        // checked disjoint and ascending, as uncheckedIn and checksumEnd assume.
        std::sort(covered_.begin(), covered_.end());
        for (const auto& [from, to] : covered_) {
            const std::size_t end = std::min(to, v.valid);
            if (from >= end) {
                continue;
            }
            if (!v.checked.empty() && from <= v.checked.back().second) {
                v.checked.back().second = std::max(v.checked.back().second, end);
            } else {
                v.checked.emplace_back(from, end);
            }
        }
        return v;
    }

    const TiffView& tiff_;
    tiff::DirectoryQueue directories_;
    // The caller's settled length, clipped to these bytes.
    std::size_t settledBefore_;
    std::vector<Block> blocks_;
    std::vector<std::pair<std::size_t, std::size_t>> covered_;
    // Strips in ascending order that do not overlap, because checkBlocks adds them in offset order
    // and skips overlaps.
    std::vector<std::pair<std::size_t, std::size_t>> checksummedStrips_;
    std::optional<Failure> failure_;
    std::uint64_t furthest_ = kHeaderSize;
    std::size_t settled_ = SIZE_MAX;
    bool complete_ = true;   // every part read lies in the bytes
    bool sizeKnown_ = true;  // every part read has a known size
    bool decoded_ = false;
    bool decodable_ = false;
    bool checksummed_ = true;
    std::size_t entriesRead_ = 0;
    std::size_t blocksRead_ = 0;
};

}  // namespace

// Example: with checked ranges [0,100) and [200,300), the range [50,250) has 100 bytes covered and
// 100 unchecked.
std::size_t TiffValidation::uncheckedIn(std::size_t from, std::size_t to) const {
    if (to <= from) {
        return 0;
    }
    std::size_t covered = 0;
    for (const auto& [first, end] : checked) {
        const std::size_t a = std::max(first, from);
        const std::size_t b = std::min(end, to);
        covered += b > a ? b - a : 0;
    }
    return (to - from) - covered;
}

std::optional<std::size_t> TiffValidation::checksumEnd(std::size_t at) const {
    // Finds the last strip starting at or before `at`. Example: with strips [100,400) and
    // [500,900), at 300 gives 400, and at 450 gives nothing.
    const auto after = std::upper_bound(
        checksummedStrips.begin(), checksummedStrips.end(), at,
        [](std::size_t offset, const auto& strip) { return offset < strip.first; });
    if (after == checksummedStrips.begin() || at >= std::prev(after)->second) {
        return std::nullopt;
    }
    return std::prev(after)->second;
}

TiffValidation validateTiff(ByteSpan bytes, std::size_t settled) {
    const auto tiff = TiffView::open(bytes);
    // Bytes without a TIFF header and magic get a default result.
    if (!tiff || !fits(bytes, 0, kHeaderSize) || !isTiffMagic(tiff->u16(2))) {
        return {};
    }
    // What was settled of bytes longer than these says nothing of a strip that these cut.
    return TiffCheck(*tiff, tiff->u32(4), std::min(settled, bytes.size())).run();
}

PictureExtent tiffExtent(ByteSpan bytes) {
    const PictureExtent structure = pictureExtent(bytes);
    const TiffValidation v = validateTiff(bytes);
    // The structure's length is replaced only when decoding shows the picture ends earlier,
    // without its end being found.
    if (v.decoded && !v.ended && v.valid < structure.length) {
        return {v.valid, false};
    }
    return structure;
}

}  // namespace qvx
