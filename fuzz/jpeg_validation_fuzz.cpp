// Decoding a JPEG's entropy-coded data with its own Huffman tables, restart markers and all.
#include "carving/jpeg_validation.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    qvx::JpegDcTrail trail;
    const qvx::JpegValidation validation = qvx::validateJpeg(bytes, &trail);
    qvx::fuzz::require(validation.valid <= bytes.size());
    qvx::fuzz::require(!validation.ended || validation.valid >= 4);
    qvx::fuzz::require(trail.levels.size() == trail.offsets.size());
    (void)qvx::continuesAcrossJoin(trail, size / 2);
    return 0;
}
