// What the walks over a TIFF's directories share (its end, its validation): the tags that
// point to further directories and to data blocks, the bounds that keep a crafted file's walk
// short, and the queue of directories still to read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace qvx::tiff {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 12;

// Tags whose values are the offsets of further directories: SubIFDs, EXIF, GPS and
// interoperability directories.
constexpr std::uint16_t kDirectoryTags[] = {330, 34665, 34853, 40965};

inline bool isDirectoryTag(std::uint16_t tag) {
    return std::find(std::begin(kDirectoryTags), std::end(kDirectoryTags), tag) !=
           std::end(kDirectoryTags);
}

// Tags that place data blocks: an offsets tag and the tag of the matching byte counts.
enum class Layout { Strips, Tiles, Thumbnail };
struct BlockTags {
    std::uint16_t offsets;
    std::uint16_t byteCounts;
    Layout layout;
};
constexpr BlockTags kBlockTags[] = {
    {273, 279, Layout::Strips},     // StripOffsets, StripByteCounts
    {324, 325, Layout::Tiles},      // TileOffsets, TileByteCounts
    {513, 514, Layout::Thumbnail},  // JPEGInterchangeFormat, JPEGInterchangeFormatLength
};

// Bounds on a walk, far above any real file, so a crafted one cannot make it run long.
constexpr std::size_t kMostDirectories = 1024;
constexpr std::size_t kMostEntries = std::size_t{1} << 20;
constexpr std::size_t kMostBlocks = std::size_t{1} << 20;

// The directories to read, each once, the first given and those added as entries and links
// point to them; no more than kMostDirectories.
class DirectoryQueue {
  public:
    explicit DirectoryQueue(std::size_t first) : pending_{first} {}

    // Whether `count` more directories may be added.
    bool hasRoomFor(std::size_t count) const { return pending_.size() + count <= kMostDirectories; }
    void add(std::size_t offset) { pending_.push_back(offset); }

    // The next directory not read yet (offset 0 is none); nothing once all are read, or when
    // more than the bound would be (then `overflowed`).
    std::optional<std::size_t> next() {
        while (!pending_.empty()) {
            const std::size_t offset = pending_.back();
            pending_.pop_back();
            if (offset == 0 || std::find(seen_.begin(), seen_.end(), offset) != seen_.end()) {
                continue;
            }
            if (seen_.size() == kMostDirectories) {
                overflowed_ = true;
                return std::nullopt;
            }
            seen_.push_back(offset);
            return offset;
        }
        return std::nullopt;
    }
    bool overflowed() const { return overflowed_; }

  private:
    std::vector<std::size_t> pending_;
    std::vector<std::size_t> seen_;
    bool overflowed_ = false;
};

}  // namespace qvx::tiff
