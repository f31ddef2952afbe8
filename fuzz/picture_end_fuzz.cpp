// The number of bytes saved of a carved picture, whatever format its first bytes claim.
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    qvx::fuzz::require(qvx::pictureEnd(bytes) <= bytes.size());
    return 0;
}
