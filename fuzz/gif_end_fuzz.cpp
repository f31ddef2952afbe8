// The picture-end walk over GIF colour tables and blocks.
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    qvx::fuzz::requireEndInside(qvx::gifEnd(bytes), bytes);
    return 0;
}
