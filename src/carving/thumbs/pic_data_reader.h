// Decodes one picture from its bytes, falling back to the placeholder drawing when the bytes do
// not decode. One reader per thread, reused picture after picture.
#pragma once

#include <cstddef>
#include <span>

#include <QImage>
#include <QSize>

#include "carving/thumbs/picture_origin.h"

namespace qvx {

class PicDataReader {
  public:
    // `wanted` is the cell the picture will be shown in, its proportions kept. When it is valid the
    // reader works for a picture of that size: it prefers the picture's embedded thumbnail (unless
    // the picture already has exactly that size), and decodes a large picture only as large as
    // needed where the format allows (JPEG at 1/2, 1/4, 1/8). An invalid size decodes the whole
    // picture at full size.
    explicit PicDataReader(QSize wanted = QSize()) : wanted_(wanted) {}

    // Decodes `bytes` (read in place, not copied). A damaged or cut picture gives whatever
    // the decoder makes of it; bytes that are no picture leave the reader without one.
    // The picture's colour profile is not applied. Never throws.
    void LoadFromStream(std::span<const std::byte> bytes);

    // The decoded picture, or a new copy of PlaceholderPicture when the last load decoded
    // nothing.
    QImage GetImage() const;

    bool decoded() const { return decoded_; }
    PictureOrigin origin() const;

  private:
    QSize wanted_;
    QImage picture_;
    bool decoded_ = false;
    bool fromEmbedded_ = false;
};

}  // namespace qvx
