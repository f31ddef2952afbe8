// Turns painted pictures into the files a camera, a phone or a desktop program would write:
// JPEGs with or without a JFIF header, with camera EXIF and an embedded thumbnail, and the
// other formats Qt can write (PNG, BMP, TIFF, WebP).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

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

// "png", "bmp", "tiff" or "webp".
QByteArray encodeAs(const QImage& picture, const char* format);

// The tool checks every file it makes: a picture that its own decoder cannot read would make
// the answer key lie.
bool decodes(const QByteArray& bytes);

}  // namespace qvx::tools
