// Formats whose directory comes last, found through the offset in the file's last four bytes.
// The end is not written anywhere before it, so it is searched for: the first place where the
// four bytes before it point back at a directory that ends exactly there and whose parts lie
// before it.
#include <algorithm>
#include <cstring>

#include "carving/picture_end.h"

namespace qvx {

namespace {

// Canon CRW (CIFF): after the header, one root heap up to the end of the file. The heap's last
// four bytes give the offset (from the heap's start) of its table: a count, entries of ten
// bytes (tag, size, offset from the heap's start) and those four bytes.
constexpr std::size_t kCiffEntry = 10;
constexpr std::size_t kCiffMostEntries = 1024;
// The bits of a tag that say where its value lies: 0 in the heap, others in the entry itself.
constexpr std::uint16_t kCiffLocationBits = 0xC000;

bool isCiffTableEnd(ByteSpan bytes, std::size_t heap, std::size_t end) {
    const std::size_t tableOffset = le32(bytes, end - 4);
    if (tableOffset >= end - heap) {
        return false;
    }
    const std::size_t table = heap + tableOffset;
    const std::size_t entries = le16(bytes, table);
    // The root heap holds at least the preview and the raw data.
    if (entries < 2 || entries > kCiffMostEntries || table + 2 + entries * kCiffEntry + 4 != end) {
        return false;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = table + 2 + i * kCiffEntry;
        if ((le16(bytes, entry) & kCiffLocationBits) != 0) {
            continue;
        }
        const std::uint64_t size = le32(bytes, entry + 2);
        const std::uint64_t offset = le32(bytes, entry + 6);
        if (offset + size > tableOffset) {
            return false;
        }
    }
    return true;
}

// Sigma X3F: a directory "SECd", version, count, entries of twelve bytes (offset, length,
// type), then the directory's offset as the file's last four bytes.
constexpr std::size_t kX3fDirectoryHeader = 12;
constexpr std::size_t kX3fEntry = 12;
constexpr std::size_t kX3fMostEntries = 1024;

std::optional<std::size_t> x3fEndAt(ByteSpan bytes, std::size_t directory) {
    const std::size_t entries = le32(bytes, directory + 8);
    if (entries == 0 || entries > kX3fMostEntries) {
        return std::nullopt;
    }
    const std::size_t end = directory + kX3fDirectoryHeader + entries * kX3fEntry + 4;
    if (!fits(bytes, 0, end) || le32(bytes, end - 4) != directory) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + kX3fDirectoryHeader + i * kX3fEntry;
        if (std::uint64_t{le32(bytes, entry)} + le32(bytes, entry + 4) > directory) {
            return std::nullopt;
        }
    }
    return end;
}

}  // namespace

StructureWalk walkCrw(ByteSpan bytes) {
    const std::size_t heap = le32(bytes, 2);
    if (!hasText(bytes, 6, "HEAPCCDR") || heap < 14) {
        return {std::nullopt, bytes.size(), 0};
    }
    for (std::size_t end = heap + 2 + 4; end <= bytes.size(); ++end) {
        if (isCiffTableEnd(bytes, heap, end)) {
            return {end, end, end};
        }
    }
    return {std::nullopt, bytes.size(), 0};
}

StructureWalk walkX3f(ByteSpan bytes) {
    if (!hasText(bytes, 0, "FOVb")) {
        return {std::nullopt, bytes.size(), 0};
    }
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    for (std::size_t at = 4; at + 4 <= bytes.size(); ++at) {
        const void* found = std::memchr(data + at, 'S', bytes.size() - at);
        if (found == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (hasText(bytes, at, "SECd")) {
            if (const auto end = x3fEndAt(bytes, at)) {
                return {*end, *end, *end};
            }
        }
    }
    return {std::nullopt, bytes.size(), 0};
}

}  // namespace qvx
