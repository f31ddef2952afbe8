#include "carving/thumbs/pic_data_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "carving/thumbs/embedded_preview.h"
#include "carving/thumbs/placeholder_picture.h"

namespace qvx {
namespace {

// Scales during decoding where the format can (a camera JPEG decodes at 1/8 of its size in a
// fraction of the time), keeping the picture's proportions inside the wanted size; other
// formats decode at full size and are sized by the caller. A picture that already fits the
// wanted size exactly is decoded as it is.
QImage decodeForSize(QByteArray bytes, QSize wanted) {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    if (wanted.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize size = reader.size();  // from the header only
        if (size.isValid() && !size.isEmpty()) {
            const QSize fitted = size.scaled(wanted, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            if (fitted != size) {
                reader.setScaledSize(fitted);
            }
        }
    }
    return reader.read();
}

}  // namespace

void PicDataReader::LoadFromStream(std::span<const std::byte> bytes) {
    picture_ = QImage();
    decoded_ = false;
    fromEmbedded_ = false;
    try {
        if (wanted_.isValid()) {
            const QByteArray preview = EmbeddedPreview(bytes, wanted_);
            if (!preview.isEmpty()) {
                picture_ = decodeForSize(preview, wanted_);
                fromEmbedded_ = !picture_.isNull();
            }
        }
        if (picture_.isNull()) {
            // Over the caller's bytes, not a copy of them.
            picture_ =
                decodeForSize(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<qsizetype>(bytes.size())),
                              wanted_);
        }
        decoded_ = !picture_.isNull();
    } catch (...) {
        // Out of memory inside a decoder: the picture counts as not decoded.
        picture_ = QImage();
        decoded_ = false;
        fromEmbedded_ = false;
    }
}

QImage PicDataReader::GetImage() const {
    return decoded_ ? picture_ : PlaceholderPicture();
}

PictureOrigin PicDataReader::origin() const {
    if (!decoded_) {
        return PictureOrigin::Placeholder;
    }
    return fromEmbedded_ ? PictureOrigin::Embedded : PictureOrigin::Whole;
}

}  // namespace qvx
