// The thumbnail decoders (Qt Gui, exiv2, libtiff) as a module loaded on demand,
// libqvx-thumbs.so, so that a program can start without them: the CLI loads it beside its
// executable only for a run that makes thumbnails. The module is built from the same sources,
// with the same compiler and standard library, as the program it is delivered with, so C++
// types cross; the version guards against a module left over from another build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "carving/thumbs/picture_origin.h"

namespace qvx {

inline constexpr const char* kThumbnailModuleFile = "libqvx-thumbs.so";
inline constexpr const char* kThumbnailModuleEntry = "qvx_thumbnail_module";
// Raised whenever ThumbnailModule or EncodedThumbnail changes.
inline constexpr std::uint32_t kThumbnailModuleVersion = 1;

// A thumbnail as a program without Qt keeps it: where it came from and, when asked for, the
// thumbnail (fitted into 100 x 80) as a PNG file.
struct EncodedThumbnail {
    std::optional<PictureOrigin> origin;  // none: not even the placeholder could be made
    std::vector<std::byte> png;           // empty when not asked for, or when it did not encode

    bool isNull() const { return !origin.has_value(); }
};

class ThumbnailModule {
  public:
    // QuietDecoderWarnings.
    virtual void quietDecoderWarnings() const = 0;
    // MakeThumbnail of `bytes` (the placeholder when they do not decode), encoded as PNG when
    // `encodePng`. Never throws. Any number of calls may run at once.
    virtual EncodedThumbnail make(std::span<const std::byte> bytes, bool encodePng) const = 0;

  protected:
    ~ThumbnailModule() = default;
};

// The type of the module's entry point (kThumbnailModuleEntry): its interface, or null when it
// was built for another version.
using ThumbnailModuleEntry = const ThumbnailModule* (*)(std::uint32_t version);

}  // namespace qvx
