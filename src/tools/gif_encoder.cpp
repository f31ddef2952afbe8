#include "tools/gif_encoder.h"

#include <cstdint>
#include <stdexcept>

namespace qvx::tools {
namespace {

// The palette: a 6 x 6 x 6 colour cube, then a ramp of greys to fill 256 entries.
constexpr int kCubeLevels = 6;
constexpr int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;

int cubeLevel(int channel) {
    return (channel * (kCubeLevels - 1) + 127) / 255;
}

void appendLe16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void appendPalette(QByteArray& out) {
    for (int index = 0; index < 256; ++index) {
        int red, green, blue;
        if (index < kCubeSize) {
            red = index / (kCubeLevels * kCubeLevels) * 255 / (kCubeLevels - 1);
            green = index / kCubeLevels % kCubeLevels * 255 / (kCubeLevels - 1);
            blue = index % kCubeLevels * 255 / (kCubeLevels - 1);
        } else {
            red = green = blue = (index - kCubeSize) * 255 / (256 - kCubeSize - 1);
        }
        out.append(static_cast<char>(red));
        out.append(static_cast<char>(green));
        out.append(static_cast<char>(blue));
    }
}

// Packs variable-width codes least significant bit first, as GIF wants them.
class CodeWriter {
  public:
    void put(int code, int width) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_.append(static_cast<char>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    QByteArray finish() {
        if (count_ > 0) {
            bytes_.append(static_cast<char>(bits_ & 0xFF));
        }
        return bytes_;
    }

  private:
    QByteArray bytes_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

// Every pixel goes out as a literal 9-bit code. A clear code before the decoder's table
// reaches 512 entries keeps the width at 9 bits, so no string table is needed: the file is
// larger than a compressing encoder's but every decoder reads it.
QByteArray pixelCodes(const QImage& frame) {
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    constexpr int kWidth = 9;
    constexpr int kLiteralsPerClear = 250;
    CodeWriter writer;
    int sinceClear = kLiteralsPerClear;
    for (int y = 0; y < frame.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (sinceClear == kLiteralsPerClear) {
                writer.put(kClear, kWidth);
                sinceClear = 0;
            }
            const QRgb pixel = line[x];
            const int index = cubeLevel(qRed(pixel)) * kCubeLevels * kCubeLevels +
                              cubeLevel(qGreen(pixel)) * kCubeLevels + cubeLevel(qBlue(pixel));
            writer.put(index, kWidth);
            ++sinceClear;
        }
    }
    writer.put(kEnd, kWidth);
    return writer.finish();
}

void appendSubBlocks(QByteArray& out, const QByteArray& data) {
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, data.size() - at);
        out.append(static_cast<char>(length));
        out.append(data.mid(at, length));
    }
    out.append('\0');
}

}  // namespace

QByteArray encodeGif(const std::vector<QImage>& frames, int delayHundredths) {
    if (frames.empty()) {
        throw std::invalid_argument("a GIF needs at least one frame");
    }
    const int width = frames.front().width();
    const int height = frames.front().height();
    QByteArray out("GIF89a");
    appendLe16(out, width);
    appendLe16(out, height);
    out.append(static_cast<char>(0xF7));  // global palette of 256 entries, 8 bits per channel
    out.append('\0');                     // background colour index
    out.append('\0');                     // square pixels
    appendPalette(out);
    if (frames.size() > 1) {
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        appendLe16(out, 0);  // loop forever
        out.append('\0');
    }
    for (const QImage& source : frames) {
        if (source.size() != frames.front().size()) {
            throw std::invalid_argument("GIF frames differ in size");
        }
        const QImage frame = source.convertToFormat(QImage::Format_RGB32);
        out.append("\x21\xF9\x04\x00", 4);  // graphic control: no transparency
        appendLe16(out, delayHundredths);
        out.append("\x00\x00", 2);
        out.append('\x2C');
        appendLe16(out, 0);
        appendLe16(out, 0);
        appendLe16(out, width);
        appendLe16(out, height);
        out.append('\0');  // no local palette, not interlaced
        out.append('\x08');
        appendSubBlocks(out, pixelCodes(frame));
    }
    out.append('\x3B');
    return out;
}

}  // namespace qvx::tools
