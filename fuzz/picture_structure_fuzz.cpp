// The header checks and the structure walks of every format over the same bytes: a walk's
// end and valid bytes lie inside them, its end is where its valid bytes end, and a complete
// picture's end is never before the bytes its structure accounts for. An end that the first
// half of the bytes settles is where the whole bytes end the picture too (a pass stops
// collecting there).
#include "carving/picture_end.h"
#include "carving/picture_header.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qvx::PictureFormat;
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    for (const PictureFormat format :
         {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Gif, PictureFormat::Bmp,
          PictureFormat::Ico, PictureFormat::WebP, PictureFormat::Tiff, PictureFormat::Crw,
          PictureFormat::X3f, PictureFormat::Box, PictureFormat::Raf}) {
        (void)qvx::saneHeader(bytes, format);
        const qvx::StructureWalk walk = qvx::walkStructure(format, bytes);
        qvx::fuzz::requireEndInside(walk.end, bytes);
        qvx::fuzz::require(walk.valid <= bytes.size());
        qvx::fuzz::require(!walk.end || *walk.end == walk.valid);
        qvx::fuzz::require(!walk.settled || walk.reach > bytes.size() || walk.end == walk.reach);
        if (const auto settled = qvx::settledEnd(format, bytes.first(bytes.size() / 2))) {
            qvx::fuzz::require(qvx::settledEnd(format, bytes) == settled);
        }
    }
    const qvx::PictureExtent extent = qvx::pictureExtent(bytes);
    qvx::fuzz::require(extent.length <= bytes.size());
    return 0;
}
