// The entry point of libqvx-thumbs.so (built only into the module, never into qvx_thumbs).
#include <QBuffer>
#include <QByteArray>

#include "carving/thumbs/thumbnail.h"
#include "carving/thumbs/thumbnail_module.h"

namespace qvx {
namespace {

std::vector<std::byte> pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    // Copies the encoded bytes out, so the result owns them apart from the Qt byte array.
    const auto* data = reinterpret_cast<const std::byte*>(png.constData());
    return {data, data + png.size()};
}

class QtThumbnailModule final : public ThumbnailModule {
  public:
    void quietDecoderWarnings() const override { QuietDecoderWarnings(); }

    EncodedThumbnail make(std::span<const std::byte> bytes, bool encodePng) const override {
        try {
            const Thumbnail thumbnail = MakeThumbnail(bytes);
            // A null thumbnail means not even the placeholder could be made; an EncodedThumbnail
            // without an origin carries that across.
            if (thumbnail.isNull()) {
                return {};
            }
            EncodedThumbnail encoded{thumbnail.origin, {}};
            if (encodePng) {
                // A failed encode leaves png empty while the origin is still reported.
                encoded.png = pngOf(thumbnail.image);
            }
            return encoded;
        } catch (...) {
            return {};  // out of memory: no thumbnail, as MakeThumbnail's own null
        }
    }
};

}  // namespace
}  // namespace qvx

extern "C" __attribute__((visibility("default"))) const qvx::ThumbnailModule* qvx_thumbnail_module(
    std::uint32_t version) {
    // One stateless instance serves every call; a caller built for another version gets null
    // instead of an interface whose layout may differ.
    static const qvx::QtThumbnailModule module;
    return version == qvx::kThumbnailModuleVersion ? &module : nullptr;
}
