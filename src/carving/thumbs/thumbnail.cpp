/*
 * Turns a picture's bytes into the gallery thumbnail. PicDataReader decodes at the thumbnail size,
 * and FitToThumbnail scales the result to fit 100 x 80 with its proportions kept and flattens it
 * to RGB32. A failure anywhere along the way falls back to the placeholder drawing, fitted the
 * same way.
 */
#include "carving/thumbs/thumbnail.h"

#include <tiffio.h>
#include <QLoggingCategory>
#include <QPainter>

#include "carving/thumbs/placeholder_picture.h"

namespace qvx {

QSize FittedThumbnailSize(QSize picture) {
    // A size with no area has no proportions to keep, so the whole cell is used.
    if (picture.isEmpty()) {
        return kThumbnailSize;
    }
    // Example: 4000 x 3000 gives 100 x 75; 1 x 5000 rounds to 0 x 80 and is raised to 1 x 80.
    return picture.scaled(kThumbnailSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage FitToThumbnail(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    const QSize fitted = FittedThumbnailSize(picture.size());
    const QImage sized = picture.size() == fitted ? picture
                                                  : picture.scaled(fitted, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation);
    // Without alpha only the format changes; with alpha, drawing onto a black-filled RGB32 image
    // composes the transparent parts over black.
    if (!sized.hasAlphaChannel()) {
        return sized.convertToFormat(QImage::Format_RGB32);
    }
    QImage overBlack(fitted, QImage::Format_RGB32);
    if (overBlack.isNull() || sized.isNull()) {
        return {};
    }
    overBlack.fill(Qt::black);
    QPainter painter(&overBlack);
    painter.drawImage(0, 0, sized);
    return overBlack;
}

Thumbnail PlaceholderThumbnail() {
    try {
        // The 199 x 151 drawing comes out here as 100 x 75.
        return {FitToThumbnail(PlaceholderPicture()), PictureOrigin::Placeholder};
    } catch (...) {
        return {QImage(), PictureOrigin::Placeholder};
    }
}

Thumbnail MakeThumbnail(std::span<const std::byte> bytes) {
    try {
        PicDataReader reader(kThumbnailSize);
        reader.LoadFromStream(bytes);
        // Only a real decode is fitted; a null fitted image, from scaling out of memory, also
        // falls through to the placeholder.
        if (reader.decoded()) {
            Thumbnail thumbnail{FitToThumbnail(reader.GetImage()), reader.origin()};
            if (!thumbnail.image.isNull()) {
                return thumbnail;
            }
        }
    } catch (...) {
        // Out of memory while sizing the picture: it gets the placeholder like any other
        // picture that does not decode.
    }
    return PlaceholderThumbnail();
}

void QuietDecoderWarnings() {
    // The wildcard covers every qt.gui.imageio category, whichever format plugin logs.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*.warning=false"));
    // The TIFF library writes straight to stderr unless it is given no handler at all.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
}

}  // namespace qvx
