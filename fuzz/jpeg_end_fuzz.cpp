// The picture-end walk over JPEG segments, entropy-coded data and multi-picture indexes.
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    qvx::fuzz::requireEndInside(qvx::jpegEnd(bytes), bytes);
    return 0;
}
