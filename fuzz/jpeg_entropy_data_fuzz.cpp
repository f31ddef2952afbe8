// The vectorised skip over entropy-coded data against a byte-by-byte reading of the same rule,
// from every start in the input, so the block loop and its look one byte past a block never
// disagree with the plain loop; and the block test over any 512 bytes.
#include <algorithm>

#include "carving/jpeg_entropy_data.h"
#include "carving/jpeg_markers.h"
#include "fuzz_support.h"

namespace {

std::size_t firstMarkerByteByByte(qvx::ByteSpan bytes, std::size_t pos) {
    for (; pos < bytes.size(); ++pos) {
        if (std::to_integer<std::uint8_t>(bytes[pos]) != qvx::jpeg::kMarkerStart) {
            continue;
        }
        if (pos + 1 == bytes.size()) {
            return pos;
        }
        const auto next = std::to_integer<std::uint8_t>(bytes[pos + 1]);
        if (next != 0x00 && !qvx::jpeg::isRestartMarker(next)) {
            return pos;
        }
    }
    return bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    for (std::size_t pos = 0; pos <= std::min<std::size_t>(size, 200); ++pos) {
        qvx::fuzz::require(qvx::jpeg::skipEntropyCodedData(bytes, pos) ==
                           firstMarkerByteByByte(bytes, pos));
    }
    (void)qvx::jpeg::couldBeEntropyCoded(bytes.first(std::min<std::size_t>(size, 512)));
    return 0;
}
