// The thumbnail or preview that a picture carries inside itself: the EXIF thumbnail of a
// camera JPEG, the previews of a camera RAW. Read with exiv2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <QByteArray>
#include <QSize>

namespace qvx {

// What is known of one embedded preview before it is extracted. 0 = not known.
struct PreviewCandidate {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t byteCount = 0;
};

// The preview worth decoding for a picture shown at `wanted`: the smallest that is at least
// `wanted` in both directions (least to decode, nothing lost), otherwise the largest there is.
std::optional<std::size_t> choosePreview(std::span<const PreviewCandidate> candidates,
                                         QSize wanted);

// The encoded bytes (usually a JPEG) of the embedded preview to show instead of the picture at
// `wanted`, chosen by choosePreview. Empty when the picture carries none, when its metadata
// cannot be read, or when the picture itself already has exactly the size `wanted` (it is
// then shown as it is). Never throws: damaged metadata is the normal case for carved pictures.
QByteArray EmbeddedPreview(std::span<const std::byte> picture, QSize wanted);

}  // namespace qvx
