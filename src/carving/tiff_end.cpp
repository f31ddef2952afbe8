#include <algorithm>
#include <vector>

#include "carving/picture_end.h"
#include "carving/tiff_directories.h"
#include "carving/tiff_view.h"

namespace qvx {

namespace {

using tiff::BlockTags;
using tiff::isDirectoryTag;
using tiff::kBlockTags;
using tiff::kEntrySize;
using tiff::kHeaderSize;
using tiff::kMostBlocks;
using tiff::kMostEntries;

// Whether a tag's values place other parts of the file: directories or data blocks.
bool placesParts(std::uint16_t tag) {
    return isDirectoryTag(tag) ||
           std::any_of(std::begin(kBlockTags), std::end(kBlockTags), [&](const BlockTags& tags) {
               return tag == tags.offsets || tag == tags.byteCounts;
           });
}

// Walks the directories of a TIFF. What lies past the bytes is not read, but the place it is
// declared at still counts for how far the file reaches.
class TiffWalk {
  public:
    TiffWalk(const TiffView& tiff, std::size_t firstDirectory)
        : tiff_(tiff), directories_(firstDirectory) {}

    StructureWalk run() {
        while (const auto offset = directories_.next()) {
            directory(*offset);
        }
        if (directories_.overflowed()) {
            complete_ = false;
            allPlacesRead_ = false;
        }
        const std::size_t size = tiff_.bytes().size();
        // A part whose size is not known may run to the end of the bytes: all are kept.
        const auto valid =
            sizeKnown_ ? static_cast<std::size_t>(std::min<std::uint64_t>(furthest_, size)) : size;
        // Once every directory and every list of places was read, more bytes add no part.
        const bool settled = allPlacesRead_ && sizeKnown_;
        if (!complete_ || !sizeKnown_) {
            return {std::nullopt, valid, furthest_, settled};
        }
        return {valid, valid, furthest_, settled};
    }

  private:
    void reach(std::uint64_t end) { furthest_ = std::max(furthest_, end); }

    // Notes a part that lies (partly) past the bytes: the file goes on at least to its end.
    bool inBytes(std::uint64_t offset, std::uint64_t length) {
        reach(offset + length);
        if (!fits(tiff_.bytes().size(), offset, length)) {
            complete_ = false;
            return false;
        }
        return true;
    }

    void directory(std::size_t offset) {
        if (!inBytes(offset, 2)) {
            allPlacesRead_ = false;
            return;
        }
        const std::size_t count = tiff_.u16(offset);
        const std::size_t table = offset + 2;
        const std::uint64_t tableBytes = count * kEntrySize + 4;  // entries, next-directory link
        entriesRead_ += count;
        if (entriesRead_ > kMostEntries || !inBytes(table, tableBytes)) {
            complete_ = false;
            allPlacesRead_ = false;
            return;
        }
        directories_.add(tiff_.u32(table + count * kEntrySize));

        std::vector<TiffView::Entry> blocks[2][std::size(kBlockTags)];
        for (std::size_t i = 0; i < count; ++i) {
            const auto entry = tiff_.entry(table + i * kEntrySize);
            if (entry.valueBytes == 0) {
                continue;  // unknown type: its size cannot be told, nor is it needed
            }
            if (!inBytes(entry.valueOffset, entry.valueBytes)) {
                allPlacesRead_ = allPlacesRead_ && !placesParts(entry.tag);
                continue;
            }
            if (isDirectoryTag(entry.tag)) {
                if (!directories_.hasRoomFor(entry.count)) {
                    complete_ = false;
                    allPlacesRead_ = false;
                    return;
                }
                for (std::size_t v = 0; v < entry.count; ++v) {
                    directories_.add(tiff_.integerValue(entry, v));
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
            dataBlocks(blocks[0][k], blocks[1][k]);
        }
    }

    // The blocks that an offsets entry and its byte-counts entry place. Offsets without
    // matching non-zero counts leave the size unknown.
    void dataBlocks(const std::vector<TiffView::Entry>& offsets,
                    const std::vector<TiffView::Entry>& counts) {
        if (offsets.empty()) {
            return;
        }
        if (offsets.size() != 1 || counts.size() != 1 || offsets[0].count != counts[0].count) {
            sizeKnown_ = false;
            return;
        }
        blocksRead_ += offsets[0].count;
        if (blocksRead_ > kMostBlocks) {
            complete_ = false;
            allPlacesRead_ = false;
            return;
        }
        for (std::size_t i = 0; i < offsets[0].count; ++i) {
            const std::uint64_t start = tiff_.integerValue(offsets[0], i);
            const std::uint64_t length = tiff_.integerValue(counts[0], i);
            if (length == 0) {
                reach(start);
                sizeKnown_ = false;
                continue;
            }
            inBytes(start, length);
        }
    }

    const TiffView& tiff_;
    tiff::DirectoryQueue directories_;
    std::uint64_t furthest_ = kHeaderSize;
    bool complete_ = true;   // every part read lies in the bytes
    bool sizeKnown_ = true;  // every part read has a known size
    // Every directory and every value that places parts (directory offsets, block offsets and
    // byte counts) lies in the bytes, and no bound of the walk was reached.
    bool allPlacesRead_ = true;
    std::size_t entriesRead_ = 0;
    std::size_t blocksRead_ = 0;
};

}  // namespace

StructureWalk walkTiff(ByteSpan bytes) {
    const auto tiff = TiffView::open(bytes);
    if (!tiff || !fits(bytes, 0, kHeaderSize) || !isTiffMagic(tiff->u16(2))) {
        return {std::nullopt, bytes.size(), 0};
    }
    return TiffWalk(*tiff, tiff->u32(4)).run();
}

}  // namespace qvx
