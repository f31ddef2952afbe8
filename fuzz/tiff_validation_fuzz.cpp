// A TIFF's directories and its strips decoded as their coding allows (LZW, PackBits, Deflate,
// JPEG).
#include "carving/picture_end.h"
#include "carving/tiff_validation.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    const qvx::TiffValidation v = qvx::validateTiff(bytes);
    qvx::fuzz::require(v.valid <= bytes.size());
    qvx::fuzz::require(v.suspectFrom <= v.valid && v.settled <= v.valid);
    std::size_t previousEnd = 0;
    for (const auto& [from, to] : v.checked) {
        qvx::fuzz::require(from >= previousEnd && from < to && to <= v.valid);
        previousEnd = to + 1;
    }
    qvx::fuzz::require(v.uncheckedIn(0, v.valid) <= v.valid);
    // Strips that the first validation settled need not be decoded again: the verdict is the
    // same.
    const qvx::TiffValidation resumed = qvx::validateTiff(bytes, v.settled);
    qvx::fuzz::require(resumed.valid == v.valid && resumed.ended == v.ended);
    // What is whole by its strips is whole by its directories, to the same end.
    if (v.ended) {
        qvx::fuzz::require(qvx::walkTiff(bytes).end == v.valid);
    }
    return 0;
}
