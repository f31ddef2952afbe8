/*
 * Builds test pictures in memory. Qt draws solid or four-quarter images and encodes them into byte
 * vectors, and exiv2 rewrites an encoded picture with an EXIF thumbnail added. Two helpers compare
 * colours, one by a tolerance on each channel and one by the mean over all pixels. toBytes and
 * toByteArray copy between Qt's byte array and the std::byte vector the tests use.
 */
#include "picture_bytes.h"

#include <stdexcept>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <exiv2/exiv2.hpp>

namespace qvx::test {

Bytes toBytes(const QByteArray& data) {
    const auto* first = reinterpret_cast<const std::byte*>(data.constData());
    return Bytes(first, first + data.size());
}

QByteArray toByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

Bytes encode(const QImage& picture, const char* format, int quality) {
    QByteArray data;
    QBuffer buffer(&data);
    // The buffer must be open for writing before the writer can put the encoded picture into data.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // Throwing stops the test instead of letting it go on with an empty picture.
    if (!writer.write(picture)) {
        throw std::runtime_error("cannot encode test picture: " +
                                 writer.errorString().toStdString());
    }
    return toBytes(data);
}

QImage quarters(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    // With odd sizes the right and lower quarters take the extra pixel: a width of 5 gives a left
    // part of 2 and a right part of 3.
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    QPainter painter(&picture);
    painter.fillRect(0, 0, halfWidth, halfHeight, Qt::red);
    painter.fillRect(halfWidth, 0, size.width() - halfWidth, halfHeight, Qt::blue);
    painter.fillRect(0, halfHeight, halfWidth, size.height() - halfHeight, Qt::green);
    painter.fillRect(halfWidth, halfHeight, size.width() - halfWidth, size.height() - halfHeight,
                     Qt::yellow);
    return picture;
}

QImage solid(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

Bytes withExifThumbnail(const Bytes& picture, const QByteArray& thumbnail) {
    // The image is opened over memory, so the rewritten file has to be read back from its io.
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(picture.data()),
                                           static_cast<long>(picture.size()));
    image->readMetadata();
    Exiv2::ExifThumb(image->exifData())
        .setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                          static_cast<long>(thumbnail.size()));
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // Rewinding makes the read start at the first byte, whatever position writeMetadata left.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(io.size());
    const auto* first = reinterpret_cast<const std::byte*>(written.pData_);
    return Bytes(first, first + written.size_);
}

bool near(QRgb pixel, QColor expected, int tolerance) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QColor meanColour(const QImage& image) {
    long long red = 0;
    long long green = 0;
    long long blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    // The sums are at least 64 bits wide, so large images cannot overflow them. An empty image
    // divides by 1 and gives black, and the division truncates.
    const long long count = std::max(1LL, static_cast<long long>(image.width()) * image.height());
    return QColor(static_cast<int>(red / count), static_cast<int>(green / count),
                  static_cast<int>(blue / count));
}

}  // namespace qvx::test
