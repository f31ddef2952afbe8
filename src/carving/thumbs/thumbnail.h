// The 100 x 80 thumbnail of a carved picture, as the gallery shows it.
#pragma once

#include <cstddef>
#include <span>

#include <QImage>
#include <QSize>

#include "carving/thumbs/pic_data_reader.h"

namespace qvx {

inline constexpr QSize kThumbnailSize{100, 80};

struct Thumbnail {
    QImage image;  // kThumbnailSize, Format_RGB32; null only when not even the placeholder
                   // could be made (out of memory)
    PictureOrigin origin = PictureOrigin::Placeholder;
};

// `picture` stretched to exactly 100 x 80 (proportions are not kept; a 100 x 80 picture is
// used as it is), transparent parts composed over black, as RGB32. Null for a null picture.
QImage FitToThumbnail(const QImage& picture);

// The placeholder drawing as a thumbnail, for a picture that does not decode.
Thumbnail PlaceholderThumbnail();

// The thumbnail of a picture's bytes: its embedded thumbnail when it carries one, otherwise
// the whole picture; the placeholder when neither decodes. Never throws.
Thumbnail MakeThumbnail(std::span<const std::byte> bytes);

// Turns off the decoders' messages about damaged pictures ("Corrupt JPEG data ...", TIFF tags
// they do not know), which a search over deleted data meets all the time. Replaces the
// process's Qt logging filter rules. Qt's PNG reader leaves libpng's own error line ("libpng
// error: Read Error" for a cut PNG) on stderr; nothing outside Qt can turn that off.
void QuietDecoderWarnings();

}  // namespace qvx
