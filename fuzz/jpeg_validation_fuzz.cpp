// Decoding a JPEG's entropy-coded data with its own Huffman tables, restart markers and all.
#include "carving/jpeg_validation.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    const qvx::JpegValidation validation = qvx::validateJpeg(bytes);
    qvx::fuzz::require(validation.valid <= bytes.size());
    qvx::fuzz::require(!validation.ended || validation.valid >= 4);
    return 0;
}
