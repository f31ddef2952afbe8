// The picture-end walk over TIFF and TIFF-based RAW directories, strips, tiles and thumbnails.
#include "carving/picture_end.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    qvx::fuzz::requireEndInside(qvx::tiffEnd(bytes), bytes);
    return 0;
}
