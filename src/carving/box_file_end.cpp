#include <algorithm>
#include <array>

#include "carving/picture_end.h"

namespace qvx {

namespace {

// Box types that stand at the top level of ISO base media files (HEIF, AVIF, CR3) and JPEG
// 2000 files. The walk stops at the first box that is not one of them: that is where the
// file's bytes end and the slack or the next file's bytes begin. Fewer bytes than a box
// header after the last whole box are taken as slack: a file cut there has lost its next box
// either way.
constexpr std::array<std::string_view, 21> kTopLevelBoxes = {
    "ftyp", "styp", "meta", "moov", "mdat", "free", "skip", "uuid", "wide", "pdin", "moof",
    "mfra", "sidx", "ssix", "prft", "emsg", "jP  ", "jp2h", "jp2c", "jp2i", "xml "};

constexpr std::size_t kBoxHeader = 8;
constexpr std::size_t kLargeBoxHeader = 16;
constexpr std::size_t kMostBoxes = 1 << 16;

bool isTopLevelBox(ByteSpan bytes, std::size_t offset) {
    return std::any_of(kTopLevelBoxes.begin(), kTopLevelBoxes.end(),
                       [&](std::string_view type) { return hasText(bytes, offset, type); });
}

}  // namespace

StructureWalk walkBoxFile(ByteSpan bytes) {
    if (!hasText(bytes, 4, "ftyp") && !hasText(bytes, 4, "jP  ")) {
        return {std::nullopt, bytes.size(), 0};
    }
    std::size_t pos = 0;
    for (std::size_t boxes = 0; boxes < kMostBoxes && fits(bytes, pos, kBoxHeader); ++boxes) {
        if (!isTopLevelBox(bytes, pos + 4)) {
            break;
        }
        std::uint64_t size = be32(bytes, pos);
        if (size == 0) {
            // "To the end of the file": the end is not written down.
            return {std::nullopt, bytes.size(), bytes.size()};
        }
        if (size == 1) {
            if (!fits(bytes, pos, kLargeBoxHeader)) {
                return {std::nullopt, bytes.size(), bytes.size()};
            }
            size = be64(bytes, pos + kBoxHeader);
            if (size < kLargeBoxHeader) {
                break;
            }
        } else if (size < kBoxHeader) {
            break;
        }
        if (!fits(bytes.size(), pos, size)) {
            return {std::nullopt, bytes.size(), pos + size};  // the bytes end inside this box
        }
        pos += size;
    }
    if (pos == 0) {
        return {std::nullopt, bytes.size(), 0};
    }
    // Another top-level box may follow the last one: the end is settled once the bytes after
    // it show none.
    return {pos, pos, pos, fits(bytes, pos, kBoxHeader)};
}

}  // namespace qvx
