#include "carving/thumbs/pic_data_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "carving/thumbs/embedded_preview.h"
#include "carving/thumbs/placeholder_picture.h"

namespace qvx {
namespace {

// Scales during decoding where the format can (a camera JPEG decodes at 1/8 of its size in a
// fraction of the time); other formats decode at full size and are sized by the caller.
QImage readForSize(QImageReader& reader, QSize pictureSize, QSize wanted) {
    if (wanted.isValid() && pictureSize.isValid() && pictureSize != wanted &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(wanted);
    }
    return reader.read();
}

QImage decodeForSize(QByteArray bytes, QSize wanted) {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    return readForSize(reader, reader.size(), wanted);
}

}  // namespace

void PicDataReader::LoadFromStream(std::span<const std::byte> bytes) {
    picture_ = QImage();
    decoded_ = false;
    fromEmbedded_ = false;
    try {
        // Over the caller's bytes, not a copy of them.
        QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&view);
        if (!buffer.open(QIODevice::ReadOnly)) {
            return;
        }
        QImageReader reader(&buffer);
        const QSize pictureSize = reader.size();  // from the header only
        // A picture that already has the wanted size is shown as it is, not through its
        // embedded thumbnail.
        if (wanted_.isValid() && pictureSize != wanted_) {
            const QByteArray preview = EmbeddedPreview(bytes, wanted_);
            if (!preview.isEmpty()) {
                picture_ = decodeForSize(preview, wanted_);
                fromEmbedded_ = !picture_.isNull();
            }
        }
        if (picture_.isNull()) {
            picture_ = readForSize(reader, pictureSize, wanted_);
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
