// Formats whose header states their size (or the places of all their parts).
#include <algorithm>
#include <array>

#include "carving/picture_end.h"

namespace qvx {

namespace {

// The walk of a format whose header declares where it ends: complete when the end lies in
// the bytes, else all the bytes are valid and the picture goes on to the end declared. Either
// way the end is settled.
StructureWalk declaredEnd(ByteSpan bytes, std::uint64_t end) {
    if (fits(bytes.size(), 0, end)) {
        const auto length = static_cast<std::size_t>(end);
        return {length, length, end, true};
    }
    return {std::nullopt, bytes.size(), end, true};
}

// A header that does not declare its end: nothing is known.
StructureWalk undeclared(ByteSpan bytes) {
    return {std::nullopt, bytes.size(), 0};
}

constexpr std::size_t kBmpFileHeader = 14;
// The sizes of the known BMP info headers (core, OS/2 2.x variants, V1 to V5).
constexpr std::array<std::uint32_t, 8> kBmpInfoHeaderSizes = {12, 16, 40, 52, 56, 64, 108, 124};

constexpr std::size_t kRiffHeader = 8;

constexpr std::size_t kIconDirectory = 6;
constexpr std::size_t kIconEntry = 16;

constexpr std::string_view kRafMagic = "FUJIFILMCCD-RAW ";
// Offset-and-length pairs of the RAF header: preview JPEG, raw header, raw data.
constexpr std::array<std::size_t, 3> kRafParts = {84, 92, 100};

}  // namespace

StructureWalk walkBmp(ByteSpan bytes) {
    if (!hasText(bytes, 0, "BM")) {
        return undeclared(bytes);
    }
    const std::uint32_t fileSize = le32(bytes, 2);
    const std::uint32_t pixelOffset = le32(bytes, 10);
    const std::uint32_t infoSize = le32(bytes, kBmpFileHeader);
    const bool knownInfo = std::find(kBmpInfoHeaderSizes.begin(), kBmpInfoHeaderSizes.end(),
                                     infoSize) != kBmpInfoHeaderSizes.end();
    if (!knownInfo || fileSize < kBmpFileHeader + infoSize || pixelOffset > fileSize) {
        return undeclared(bytes);
    }
    return declaredEnd(bytes, fileSize);
}

StructureWalk walkWebp(ByteSpan bytes) {
    if (!hasText(bytes, 0, "RIFF") || !hasText(bytes, 8, "WEBP")) {
        return undeclared(bytes);
    }
    const std::uint64_t riffSize = le32(bytes, 4);
    if (riffSize < 4) {
        return undeclared(bytes);
    }
    return declaredEnd(bytes,
                       kRiffHeader + riffSize + (riffSize & 1));  // chunks are padded to even
}

StructureWalk walkIco(ByteSpan bytes) {
    const std::size_t images = le16(bytes, 4);
    if (le16(bytes, 0) != 0 || (le16(bytes, 2) != 1 && le16(bytes, 2) != 2) || images == 0) {
        return undeclared(bytes);
    }
    const std::size_t directoryEnd = kIconDirectory + images * kIconEntry;
    if (!fits(bytes, 0, directoryEnd)) {
        return undeclared(bytes);
    }
    std::uint64_t end = directoryEnd;
    for (std::size_t i = 0; i < images; ++i) {
        const std::size_t entry = kIconDirectory + i * kIconEntry;
        const std::uint32_t size = le32(bytes, entry + 8);
        const std::uint32_t offset = le32(bytes, entry + 12);
        if (u8(bytes, entry + 3) != 0 || size == 0 || offset < directoryEnd) {
            return undeclared(bytes);
        }
        end = std::max<std::uint64_t>(end, std::uint64_t{offset} + size);
    }
    return declaredEnd(bytes, end);
}

StructureWalk walkRaf(ByteSpan bytes) {
    constexpr std::size_t kHeaderEnd = 108;
    if (!hasText(bytes, 0, kRafMagic) || !fits(bytes, 0, kHeaderEnd)) {
        return undeclared(bytes);
    }
    std::uint64_t end = 0;
    for (const std::size_t part : kRafParts) {
        const std::uint32_t offset = be32(bytes, part);
        const std::uint32_t length = be32(bytes, part + 4);
        if (length != 0 && offset < kHeaderEnd) {
            return undeclared(bytes);
        }
        end = std::max<std::uint64_t>(end, std::uint64_t{offset} + length);
    }
    if (end == 0) {
        return undeclared(bytes);
    }
    return declaredEnd(bytes, end);
}

}  // namespace qvx
