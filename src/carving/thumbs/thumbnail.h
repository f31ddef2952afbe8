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
    QImage image;  // fitted into kThumbnailSize, Format_RGB32; null only when not even the
                   // placeholder could be made (out of memory)
    PictureOrigin origin = PictureOrigin::Placeholder;

    bool isNull() const { return image.isNull(); }
};

// The largest size of `picture`'s proportions that fits into 100 x 80 (at least 1 x 1): a
// portrait picture is as high as the cell and narrower, a panorama as wide and lower. Whoever
// shows it centres it in the cell (the gallery letterboxes it on the list's background).
QSize FittedThumbnailSize(QSize picture);

// `picture` scaled to FittedThumbnailSize (a picture of that size is used as it is),
// transparent parts composed over black, as RGB32. Null for a null picture.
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
