/*
 * Steps through the image sector by sector for a run equal to the whole file, comparing at most
 * one sector first to reject most positions cheaply. Empty files and files longer than the image
 * give nothing.
 */
#include "tools/picture_locator.h"

#include <algorithm>
#include <cstring>

namespace qvx::tools {

std::optional<std::uint64_t> locateWhole(std::span<const std::byte> image, const QByteArray& file) {
    const auto length = static_cast<std::uint64_t>(file.size());
    if (length == 0) {
        return std::nullopt;
    }
    const std::uint64_t head = std::min(length, kSectorSize);
    for (std::uint64_t at = 0; at + length <= image.size(); at += kSectorSize) {
        if (std::memcmp(image.data() + at, file.constData(), head) == 0 &&
            std::memcmp(image.data() + at, file.constData(), length) == 0) {
            return at / kSectorSize;
        }
    }
    return std::nullopt;
}

}  // namespace qvx::tools
