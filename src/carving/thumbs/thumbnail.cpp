#include "carving/thumbs/thumbnail.h"

#include <QLoggingCategory>
#include <QPainter>

#include "carving/thumbs/placeholder_picture.h"

namespace qvx {

QImage FitToThumbnail(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    const QImage sized =
        picture.size() == kThumbnailSize
            ? picture
            : picture.scaled(kThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!sized.hasAlphaChannel()) {
        return sized.convertToFormat(QImage::Format_RGB32);
    }
    QImage overBlack(kThumbnailSize, QImage::Format_RGB32);
    if (overBlack.isNull() || sized.isNull()) {
        return {};
    }
    overBlack.fill(Qt::black);
    QPainter painter(&overBlack);
    painter.drawImage(0, 0, sized);
    return overBlack;
}

Thumbnail MakeThumbnail(std::span<const std::byte> bytes) {
    Thumbnail thumbnail;
    try {
        PicDataReader reader(kThumbnailSize);
        reader.LoadFromStream(bytes);
        thumbnail.image = FitToThumbnail(reader.GetImage());
        thumbnail.origin = reader.origin();
        if (thumbnail.image.isNull() && thumbnail.origin != PictureOrigin::Placeholder) {
            thumbnail.image = FitToThumbnail(PlaceholderPicture());
            thumbnail.origin = PictureOrigin::Placeholder;
        }
    } catch (...) {
        thumbnail.image = QImage();
        thumbnail.origin = PictureOrigin::Placeholder;
    }
    return thumbnail;
}

void QuietDecoderWarnings() {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*.warning=false"));
}

}  // namespace qvx
