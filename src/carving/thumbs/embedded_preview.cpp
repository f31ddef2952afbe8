#include "carving/thumbs/embedded_preview.h"

#include <climits>
#include <mutex>
#include <vector>

#include <exiv2/exiv2.hpp>

namespace qvx {
namespace {

std::mutex xmpRegistryMutex;

void lockXmpRegistry(void* /*data*/, bool lock) {
    if (lock) {
        xmpRegistryMutex.lock();
    } else {
        xmpRegistryMutex.unlock();
    }
}

// exiv2 wants its XMP toolkit set up once before threads use it, and would otherwise print a
// warning to stderr for every damaged picture a search meets.
void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpRegistry, nullptr);
    });
}

bool covers(const PreviewCandidate& c, QSize wanted) {
    return c.width >= static_cast<std::uint32_t>(wanted.width()) &&
           c.height >= static_cast<std::uint32_t>(wanted.height());
}

std::uint64_t area(const PreviewCandidate& c) {
    return std::uint64_t{c.width} * c.height;
}

}  // namespace

std::optional<std::size_t> choosePreview(std::span<const PreviewCandidate> candidates,
                                         QSize wanted) {
    std::optional<std::size_t> smallestCovering;
    std::optional<std::size_t> largest;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const PreviewCandidate& c = candidates[i];
        if (covers(c, wanted) &&
            (!smallestCovering || area(c) < area(candidates[*smallestCovering]))) {
            smallestCovering = i;
        }
        if (!largest || area(c) > area(candidates[*largest]) ||
            (area(c) == area(candidates[*largest]) &&
             c.byteCount > candidates[*largest].byteCount)) {
            largest = i;
        }
    }
    return smallestCovering ? smallestCovering : largest;
}

QByteArray EmbeddedPreview(std::span<const std::byte> picture, QSize wanted) {
    if (picture.empty() || picture.size() > static_cast<std::size_t>(LONG_MAX)) {
        return {};
    }
    try {
        prepareExiv2();
        // Reads the caller's bytes in place: no copy of a picture that may be 80 MB.
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(picture.data()),
                                               static_cast<long>(picture.size()));
        if (image.get() == nullptr) {
            return {};
        }
        image->readMetadata();
        if (image->pixelWidth() == wanted.width() && image->pixelHeight() == wanted.height()) {
            return {};
        }
        const Exiv2::PreviewManager previews(*image);
        const Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
        std::vector<PreviewCandidate> candidates;
        candidates.reserve(list.size());
        for (const Exiv2::PreviewProperties& p : list) {
            candidates.push_back({p.width_, p.height_, p.size_});
        }
        const std::optional<std::size_t> chosen = choosePreview(candidates, wanted);
        if (!chosen) {
            return {};
        }
        const Exiv2::PreviewImage preview = previews.getPreviewImage(list[*chosen]);
        if (preview.pData() == nullptr || preview.size() == 0 || preview.size() > INT_MAX) {
            return {};
        }
        return QByteArray(reinterpret_cast<const char*>(preview.pData()),
                          static_cast<qsizetype>(preview.size()));
    } catch (...) {
        // Exiv2::Error for damaged metadata, std::bad_alloc for absurd sizes: either way the
        // picture has no usable preview and is decoded as a whole instead.
        return {};
    }
}

}  // namespace qvx
