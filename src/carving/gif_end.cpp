#include "carving/picture_end.h"

#include "carving/gif_blocks.h"

namespace qvx {

namespace {

using namespace gif;

// Where a walk stands: the position after what it has passed, or, when the bytes ran out
// inside a sub-block, how far that sub-block declared it would go.
struct GifStep {
    std::size_t pos = 0;
    std::optional<std::uint64_t> ranOutAt;
};

// The position after a chain of data sub-blocks (each a length byte and that many bytes,
// ended by a zero length).
GifStep skipSubBlocks(ByteSpan bytes, std::size_t pos) {
    while (pos < bytes.size()) {
        const std::size_t length = u8(bytes, pos);
        ++pos;
        if (length == 0) {
            return {pos, std::nullopt};
        }
        pos += length;
    }
    return {bytes.size(), pos};
}

}  // namespace

StructureWalk walkGif(ByteSpan bytes) {
    if (!hasText(bytes, 0, "GIF87a") && !hasText(bytes, 0, "GIF89a")) {
        return {std::nullopt, bytes.size(), 0};
    }
    GifStep step{kHeaderAndScreen + colourTableSize(u8(bytes, 10)), std::nullopt};
    while (!step.ranOutAt && step.pos < bytes.size()) {
        const std::size_t pos = step.pos;
        switch (u8(bytes, pos)) {
            case kTrailer:
                return {pos + 1, pos + 1, pos + 1, true};
            case kExtension:
                step = skipSubBlocks(bytes, pos + 2);  // introducer and label
                break;
            case kImageDescriptor: {
                if (!fits(bytes, pos, kImageDescriptorSize)) {
                    return {std::nullopt, bytes.size(), pos + kImageDescriptorSize};
                }
                const std::size_t table = colourTableSize(u8(bytes, pos + 9));
                // descriptor, local colour table, the LZW minimum code size byte
                step = skipSubBlocks(bytes, pos + kImageDescriptorSize + table + 1);
                break;
            }
            default:
                return {std::nullopt, pos, pos};
        }
    }
    const std::uint64_t reach = step.ranOutAt.value_or(step.pos);
    return {std::nullopt, bytes.size(), reach};
}

}  // namespace qvx
