// Turns painted pictures into the files a camera, a phone or a desktop program would write:
// JPEGs with or without a JFIF header, with camera EXIF and an embedded thumbnail, and the
// other formats Qt can write (PNG, BMP, TIFF, WebP).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace qvx::tools {

struct JpegOptions {
    int quality = 90;
    bool progressive = false;
};

QByteArray encodeJpeg(const QImage& picture, JpegOptions options);

// Removes the JFIF APP0 segment, as cameras write none: the file then starts with the next
// segment (the EXIF APP1 once added, or the quantisation tables).
QByteArray withoutJfifSegment(const QByteArray& jpeg);

struct CameraTags {
    QString make;
    QString model;
    QString dateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS"
    int iso = 100;
};

// Adds the EXIF block a camera writes, with a 160 x 120 JPEG thumbnail of `picture`.
QByteArray withCameraExif(const QByteArray& jpeg, const QImage& picture, const CameraTags& tags);

// withCameraExif with the thumbnail's first byte placed at byte `thumbnailAt` of the file (a
// camera's EXIF block is as long as its maker's tags make it: a thumbnail that starts exactly
// on a sector boundary is common).
QByteArray withCameraExifThumbnailAt(const QByteArray& jpeg, const QImage& picture,
                                     const CameraTags& tags, int thumbnailAt);

// The JPEG with `signatures` written at the starts of successive 512-byte blocks of its
// entropy-coded data, as pictures' own bytes sometimes begin a sector with "BM" or 00 00 01 00.
// The bytes keep the JPEG's structure (no marker is made); the image is changed a little there.
QByteArray withSignaturesInScan(const QByteArray& jpeg, const std::vector<QByteArray>& signatures);

// "png", "bmp", "tiff" or "webp".
QByteArray encodeAs(const QImage& picture, const char* format);

// The tool checks every file it makes: a picture that its own decoder cannot read would make
// the answer key lie.
bool decodes(const QByteArray& bytes);

}  // namespace qvx::tools
