// Pictures built in memory for the thumbnail tests: encoded with Qt, metadata added with exiv2.
#pragma once

#include <cstddef>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace qvx::test {

using Bytes = std::vector<std::byte>;

Bytes toBytes(const QByteArray& data);
QByteArray toByteArray(const Bytes& bytes);

// `picture` encoded as `format` ("png", "jpg", "tiff", ...).
Bytes encode(const QImage& picture, const char* format, int quality = 95);

// A picture of four coloured quarters: red, blue / green, yellow.
QImage quarters(QSize size);
QImage solid(QSize size, QColor colour);

// `picture` (JPEG or TIFF) with `thumbnail` written as its EXIF thumbnail (IFD1).
Bytes withExifThumbnail(const Bytes& picture, const QByteArray& thumbnail);

// True when every channel of `pixel` is within `tolerance` of `expected`.
bool near(QRgb pixel, QColor expected, int tolerance = 40);
QColor meanColour(const QImage& image);

}  // namespace qvx::test
