// A GIF's blocks and each image's LZW codes decoded across its sub-blocks.
#include "carving/gif_validation.h"
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    const qvx::GifValidation validation = qvx::validateGif(bytes);
    qvx::fuzz::require(validation.valid <= bytes.size());
    qvx::fuzz::require(!validation.ended || validation.decoded);
    // Whatever decodes to its trailer has blocks the end finder walks to the same end.
    if (validation.ended) {
        const qvx::StructureWalk walk = qvx::walkGif(bytes);
        qvx::fuzz::require(walk.end == validation.valid);
    }
    return 0;
}
