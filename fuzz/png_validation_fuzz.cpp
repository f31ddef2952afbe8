// A PNG's chunks and its image data inflated row by row.
#include "carving/png_validation.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    const qvx::PngValidation validation = qvx::validatePng(bytes);
    qvx::fuzz::require(validation.valid <= bytes.size());
    qvx::fuzz::require(!validation.ended || validation.decoded);
    return 0;
}
