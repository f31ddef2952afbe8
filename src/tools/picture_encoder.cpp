/*
 * Turns QImages into encoded files in memory with QImageWriter, then reshapes JPEG bytes: it drops
 * the JFIF APP0 segment, adds camera EXIF and a 160 x 120 thumbnail through Exiv2, steers where
 * that thumbnail lands by padding an image description, and overwrites chosen 512-byte blocks of
 * the entropy-coded data. Whole files go in and come out as QByteArray. Failures to encode, to
 * place the thumbnail or to fit the signatures throw std::runtime_error.
 */
#include "tools/picture_encoder.h"

#include <stdexcept>
#include <string>

#include <QBuffer>
#include <QImageWriter>
#include <exiv2/exiv2.hpp>

namespace qvx::tools {
namespace {

// Encodes into an in-memory buffer. A negative quality leaves QImageWriter's default, and a failed
// write throws with Qt's error text.
QByteArray write(const QImage& picture, const char* format, int quality, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) {
        writer.setQuality(quality);
    }
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(picture)) {
        throw std::runtime_error("cannot encode a picture as " + std::string(format) + ": " +
                                 writer.errorString().toStdString());
    }
    return bytes;
}

}  // namespace

QByteArray encodeJpeg(const QImage& picture, JpegOptions options) {
    return write(picture, "jpeg", options.quality, options.progressive);
}

// Only a file whose first segment is APP0 changes. Example: length bytes 00 10 give 16, so the
// segment spans bytes 2 to 19, and the result is bytes 0 and 1 followed by everything from byte
// 20.
QByteArray withoutJfifSegment(const QByteArray& jpeg) {
    // FF D8, then FF E0 and a big-endian length that counts itself but not the marker.
    if (jpeg.size() < 6 || static_cast<unsigned char>(jpeg[2]) != 0xFF ||
        static_cast<unsigned char>(jpeg[3]) != 0xE0) {
        return jpeg;
    }
    const int length =
        (static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]);
    return jpeg.left(2) + jpeg.mid(4 + length);
}

namespace {

QByteArray exifWithDescription(const QByteArray& jpeg, const QImage& picture,
                               const CameraTags& tags, const std::string& description);

// Where the embedded thumbnail starts: the second start-of-image marker.
int thumbnailOffset(const QByteArray& jpeg) {
    // The search starts at byte 2 to skip the file's own start-of-image; -1 comes back when no
    // later FF D8 FF exists.
    return static_cast<int>(jpeg.indexOf(QByteArray("\xFF\xD8\xFF", 3), 2));
}

}  // namespace

QByteArray withCameraExif(const QByteArray& jpeg, const QImage& picture, const CameraTags& tags) {
    return exifWithDescription(jpeg, picture, tags, {});
}

QByteArray withCameraExifThumbnailAt(const QByteArray& jpeg, const QImage& picture,
                                     const CameraTags& tags, int thumbnailAt) {
    // A longer image description moves the thumbnail back by as many bytes (give or take the
    // padding to even offsets): a few tries settle it.
    std::size_t length = 1;
    // Each try rebuilds the file with a description that is length bytes long, then moves length
    // by the gap still to close. Example: wanting 512 and finding 500 with length 1 gives length
    // 13 on the next try. A one-byte gap grows it by two, since even-offset padding can swallow a
    // single byte. A missing thumbnail, a length that would fall below 1, or eight misses lead to
    // the throw.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray file = exifWithDescription(jpeg, picture, tags, std::string(length, 'x'));
        const int at = thumbnailOffset(file);
        if (at == thumbnailAt) {
            return file;
        }
        const int change = thumbnailAt - at;
        if (at < 0 || static_cast<int>(length) + change < 1) {
            break;
        }
        length = static_cast<std::size_t>(static_cast<int>(length) + (change == 1 ? 2 : change));
    }
    throw std::runtime_error("cannot place the EXIF thumbnail at byte " +
                             std::to_string(thumbnailAt));
}

QByteArray withSignaturesInScan(const QByteArray& jpeg, const std::vector<QByteArray>& signatures) {
    QByteArray file = jpeg;
    const auto byteAt = [&](qsizetype i) { return static_cast<unsigned char>(file[i]); };
    const qsizetype scan = file.indexOf(QByteArray("\xFF\xDA", 2));
    if (scan < 0) {
        throw std::runtime_error("no scan in the JPEG");
    }
    // The entropy-coded data starts after the SOS marker and its two-byte big-endian length, which
    // counts itself. Example: marker at 600 and length 12 give data from 614.
    const qsizetype data = scan + 2 + (byteAt(scan + 2) << 8 | byteAt(scan + 3));
    // The first candidate is the block two past the one holding the data's start: data at 614
    // gives block 1536.
    qsizetype block = (data / 512 + 2) * 512;
    for (const QByteArray& signature : signatures) {
        // A block whose byte before is not 0xFF (the signature would finish a marker) and
        // whose bytes up to the next few hold no marker.
        while (
            block + 16 < file.size() &&
            (byteAt(block - 1) == 0xFF || file.mid(block, signature.size() + 1).contains('\xFF'))) {
            block += 512;
        }
        if (block + 16 >= file.size()) {
            throw std::runtime_error("the JPEG's scan is too short for its signatures");
        }
        // Replacing exactly as many bytes as the signature holds keeps the file's length.
        file.replace(block, signature.size(), signature);
        block += 1024;
    }
    return file;
}

namespace {

QByteArray exifWithDescription(const QByteArray& jpeg, const QImage& picture,
                               const CameraTags& tags, const std::string& description) {
    // The thumbnail is squeezed to 160 x 120 whatever the picture's aspect, and saved as a
    // quality-75 baseline JPEG.
    const QByteArray thumbnail =
        encodeJpeg(picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                   {.quality = 75, .progressive = false});

    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                           jpeg.size());
    image->readMetadata();
    // A fresh ExifData, so setExifData replaces the whole EXIF block with just these tags and the
    // thumbnail.
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = tags.make.toStdString();
    exif["Exif.Image.Model"] = tags.model.toStdString();
    exif["Exif.Image.Orientation"] = std::uint16_t{1};
    if (!description.empty()) {
        exif["Exif.Image.ImageDescription"] = description;
    }
    exif["Exif.Image.DateTime"] = tags.dateTimeOriginal.toStdString();
    exif["Exif.Photo.DateTimeOriginal"] = tags.dateTimeOriginal.toStdString();
    exif["Exif.Photo.DateTimeDigitized"] = tags.dateTimeOriginal.toStdString();
    exif["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(tags.iso);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(picture.width());
    exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(picture.height());
    // 72 x 72 resolution; the last argument is the EXIF resolution unit, where 2 means inches.
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()), thumbnail.size(),
        Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);
    image->setExifData(exif);
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    // writeMetadata leaves the rewritten file in the image's own io, so it is read back from the
    // start.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
    return QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
}

}  // namespace

QByteArray encodeAs(const QImage& picture, const char* format) {
    return write(picture, format, -1, false);
}

bool decodes(const QByteArray& bytes) {
    // Anything Qt can decode counts, whatever its format; a null QImage means decoding failed.
    return !QImage::fromData(bytes).isNull();
}

}  // namespace qvx::tools
