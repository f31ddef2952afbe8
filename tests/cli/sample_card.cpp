/*
 * Builds a small card image for carving tests from five pictures, made with Qt or written out byte
 * by byte. Each picture is preceded by filler sectors and padded with random slack up to a sector
 * boundary, and the result is written to a file. The card records each picture's first sector and
 * the total sector count. The random bytes come from a generator with a fixed seed.
 */
#include "sample_card.h"

#include <fstream>
#include <random>

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace qvx::test {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSector = 512;

// A sky gradient, a sun and the ground, so each encoder gets a picture with more than one colour.
QImage paintScene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(230, 180, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(250, 220, 60));
    painter.drawEllipse(QPoint(width / 4, height / 3), width / 10, width / 10);
    painter.setBrush(QColor(60, 140, 60));
    painter.drawRect(0, height * 2 / 3, width, height / 3);
    return image;
}

Bytes encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return Bytes(data.begin(), data.end());
}

// Writes little-endian, matching the "II" byte order of the TIFF header; 0x0112 becomes 0x12,
// 0x01.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// A 12-byte IFD entry with a count of 1. A SHORT (type 3) value belongs in the first two bytes of
// the value field, where little-endian writing of a small value puts it.
void entry(Bytes& b, std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    put16(b, tag);
    put16(b, type);
    put32(b, 1);
    put32(b, value);
}

// A camera-like JPEG: an APP1 EXIF segment with IFD1 pointing at a JPEG thumbnail (which has
// its own end marker), then the picture.
Bytes exifJpeg() {
    const Bytes thumbnail = encode(paintScene(160, 120), "JPG", 80);
    const Bytes picture = encode(paintScene(640, 480), "JPG", 90);
    Bytes tiff = {'I', 'I', 42, 0};
    put32(tiff, 8);
    put16(tiff, 1);  // IFD0: orientation
    entry(tiff, 0x0112, 3, 1);
    // IFD0 sits at offset 8 and takes 2 + 12 + 4 = 18 bytes, so IFD1 starts at 26.
    put32(tiff, 26);  // IFD1
    put16(tiff, 3);
    entry(tiff, 0x0103, 3, 6);  // JPEG-compressed thumbnail
    // IFD1 takes 2 + 3 × 12 + 4 = 42 bytes, so the thumbnail appended after it starts at 26 + 42 =
    // 68.
    entry(tiff, 0x0201, 4, 68);
    entry(tiff, 0x0202, 4, static_cast<std::uint32_t>(thumbnail.size()));
    put32(tiff, 0);
    tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());

    Bytes file = {0xFF, 0xD8, 0xFF, 0xE1};
    // The big-endian segment length counts its own two bytes, the six-byte Exif header and the
    // TIFF block. It has 16 bits, so the block must stay under 65528 bytes.
    const std::size_t length = 2 + 6 + tiff.size();
    file.push_back(static_cast<std::uint8_t>(length >> 8));
    file.push_back(static_cast<std::uint8_t>(length));
    for (const char c : std::string_view("Exif\0\0", 6)) {
        file.push_back(static_cast<std::uint8_t>(c));
    }
    file.insert(file.end(), tiff.begin(), tiff.end());
    // Dropping the picture's SOI leaves the file with a single SOI, at its start.
    file.insert(file.end(), picture.begin() + 2, picture.end());  // the picture without its SOI
    return file;
}

// The smallest GIF: one transparent pixel.
Bytes tinyGif() {
    return {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
            0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
            0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
            0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
}

class CardWriter {
  public:
    // Each filler sector is 0x55 followed by 511 random bytes.
    void filler(int sectors) {
        for (int s = 0; s < sectors; ++s) {
            bytes_.push_back(0x55);  // starts no signature
            randomBytes(kSector - 1);
        }
    }
    std::uint64_t place(const Bytes& picture) {
        // Pictures always begin on a sector boundary, because place pads each picture and filler
        // adds whole sectors.
        const std::uint64_t sector = bytes_.size() / kSector;
        bytes_.insert(bytes_.end(), picture.begin(), picture.end());
        // Slack fills up to the next boundary: a 1000-byte picture ends 488 bytes into a sector,
        // so 24 bytes follow, and an exact multiple gets none.
        randomBytes((kSector - bytes_.size() % kSector) % kSector);  // slack
        return sector;
    }
    const Bytes& bytes() const { return bytes_; }

  private:
    void randomBytes(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(random_()));
        }
    }
    // A fixed seed gives the same filler and slack on every run.
    std::mt19937 random_{7};
    Bytes bytes_;
};

}  // namespace

SampleCard makeSampleCard(const std::filesystem::path& image) {
    SampleCard card;
    card.image = image;
    card.pictures = {
        {"EXIF JPEG", exifJpeg()},
        {"PNG", encode(paintScene(200, 150), "PNG")},
        {"GIF", tinyGif()},
        {"BMP", encode(paintScene(64, 48), "BMP")},
        {"plain JPEG", encode(paintScene(320, 240), "JPG", 75)},
    };
    CardWriter writer;
    // The filler sectors before each picture, in order: the EXIF JPEG starts at sector 4, and the
    // BMP follows the GIF's last sector directly.
    const int fillerBefore[] = {4, 3, 2, 0, 5};
    for (std::size_t i = 0; i < card.pictures.size(); ++i) {
        writer.filler(fillerBefore[i]);
        card.pictures[i].sector = writer.place(card.pictures[i].bytes);
    }
    // Counts whole sectors, since the last picture is padded to a boundary.
    card.sectors = writer.bytes().size() / kSector;
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(writer.bytes().data()),
               static_cast<std::streamsize>(writer.bytes().size()));
    return card;
}

}  // namespace qvx::test
