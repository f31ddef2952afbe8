/*
 * Builds minimal CR3 and RW2 files byte by byte with Writer, which appends big- or little-endian
 * numbers, text and padding. Its fillTo makes each part end exactly where the next must start. The
 * raw data is drawn from SeededRandom, so one seed always gives the same bytes.
 */
#include "tools/raw_containers.h"

#include <stdexcept>
#include <string_view>

#include "tools/seeded_random.h"

namespace qvx::tools {
namespace {

// Appends numbers in either byte order, and text.
class Writer {
  public:
    Writer& text(std::string_view t) {
        bytes.append(t.data(), static_cast<qsizetype>(t.size()));
        return *this;
    }
    Writer& be32(std::uint32_t v) { return number(v, 4, true); }
    Writer& le16(std::uint32_t v) { return number(v, 2, false); }
    Writer& le32(std::uint32_t v) { return number(v, 4, false); }
    // Pads with value up to exactly size bytes; a file already longer means a part overran its
    // slot, and logic_error is thrown.
    Writer& fillTo(qsizetype size, char value) {
        if (bytes.size() > size) {
            throw std::logic_error("a RAW part does not fit where it goes");
        }
        bytes.append(size - bytes.size(), value);
        return *this;
    }
    Writer& append(const QByteArray& more) {
        bytes.append(more);
        return *this;
    }
    QByteArray bytes;

  private:
    // Big-endian writes the highest byte first: be32(24) gives 00 00 00 18, and le16(42) gives 2A
    // 00.
    Writer& number(std::uint32_t v, int width, bool big) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (big ? width - 1 - i : i);
            bytes.append(static_cast<char>((v >> shift) & 0xFF));
        }
        return *this;
    }
};

QByteArray randomBytes(int count, std::uint64_t seed) {
    SeededRandom random(seed);
    QByteArray bytes(count, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random.next() & 0xFF);
    }
    return bytes;
}

std::uint32_t size32(qsizetype size) {
    return static_cast<std::uint32_t>(size);
}

}  // namespace

QByteArray canonCr3(const QByteArray& preview, int rawBytes, std::uint64_t seed) {
    constexpr qsizetype kMoovEnd = 4096 - 16;
    Writer w;
    w.be32(24).text("ftypcrx ").be32(1).text("crx isom");
    // moov runs from byte 24 to 4080, and the uuid box inside it from 32 to 4080, so both end at
    // kMoovEnd.
    w.be32(size32(kMoovEnd - 24)).text("moov");
    w.be32(size32(kMoovEnd - 32)).text("uuid").fillTo(56, '\x85');  // Canon's metadata box
    // The CMT1 box around the TIFF header: its payload begins at byte 512.
    w.fillTo(504, '\0').be32(8 + 32).text("CMT1");
    // A little-endian TIFF header with its IFD at 8, holding one entry: tag 0x010F, ASCII, count
    // 6, value at 26. A zero next-IFD offset follows, so the IFD ends at 26, where Canon\0 goes.
    w.text("II").le16(42).le32(8).le16(1).le16(0x010F).le16(2).le32(6).le32(26).le32(0);
    w.text(std::string_view("Canon\0", 6));
    w.fillTo(kMoovEnd, '\0');
    const QByteArray raw = randomBytes(rawBytes, seed);
    // mdat starts at 4080; its size also counts the eight zero bytes that pad the preview out to
    // 4096.
    w.be32(size32(16 + preview.size() + raw.size())).text("mdat").fillTo(4096, '\0');
    w.append(preview).append(raw);
    return w.bytes;
}

QByteArray panasonicRw2(const QByteArray& preview, int rawBytes, std::uint64_t seed) {
    constexpr std::uint32_t kPreviewAt = 1024;
    // The raw strip starts at the next multiple of 512 after the preview: a 3000-byte preview ends
    // at 4024, so rawAt is 4096.
    const auto rawAt = static_cast<std::uint32_t>((kPreviewAt + preview.size() + 511) / 512 * 512);
    Writer w;
    w.text(std::string_view("IIU\0", 4)).le32(0x18).fillTo(0x18, '\0');
    // Three entries follow: 0x2E of type 7 holding the preview, then tags 273 and 279 as single
    // LONGs giving the strip's offset and length, then a zero next-IFD offset.
    w.le16(3);
    w.le16(0x002E).le16(7).le32(size32(preview.size())).le32(kPreviewAt);
    w.le16(273).le16(4).le32(1).le32(rawAt);
    w.le16(279).le16(4).le32(1).le32(static_cast<std::uint32_t>(rawBytes));
    w.le32(0);
    w.fillTo(kPreviewAt, '\0').append(preview).fillTo(rawAt, '\0');
    w.append(randomBytes(rawBytes, seed));
    return w.bytes;
}

}  // namespace qvx::tools
