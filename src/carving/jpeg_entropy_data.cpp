#include "carving/jpeg_entropy_data.h"

#include <cstdint>
#include <cstring>

#include "carving/jpeg_markers.h"

namespace qvx::jpeg {

namespace {

// True when the byte after an 0xFF leaves that 0xFF inside the entropy-coded data: a stuffed
// zero (FF 00) or a restart marker.
constexpr bool continuesEntropyCodedData(std::uint8_t next) {
    return next == 0x00 || isRestartMarker(next);
}

// Bytes compared all at once (AVX2 where the processor has it, else SSE2 on x86-64, NEON on
// ARM, plain code elsewhere), two vectors to a block. The helpers are always inlined into the
// one loop that uses them, so no vector crosses a call: the warning about how such a call
// would pass one without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr std::size_t kVectorBytes = 32;
constexpr std::size_t kBlockBytes = 2 * kVectorBytes;
using ByteVector = std::uint8_t __attribute__((vector_size(kVectorBytes)));

// The bytes of `data` that are the 0xFF of a marker (nonzero there): neither followed by a
// stuffed zero nor by a restart marker. Reads one byte past the vector.
[[gnu::always_inline]] inline ByteVector markerStarts(const unsigned char* data) {
    ByteVector here;
    ByteVector next;
    std::memcpy(&here, data, kVectorBytes);
    std::memcpy(&next, data + 1, kVectorBytes);
    const auto starts = (here == kMarkerStart) & (next != 0x00) & ((next & 0xF8) != 0xD0);
    ByteVector result;
    std::memcpy(&result, &starts, kVectorBytes);
    return result;
}

// True when the block at `data` (with one byte more after it) holds the 0xFF of a marker.
// Entropy-coded data holds an 0xFF every hundred bytes or so, nearly all of them stuffed:
// testing both bytes of every pair at once skips them without a branch each.
[[gnu::always_inline]] inline bool blockHoldsMarker(const unsigned char* data) {
    const ByteVector any = markerStarts(data) | markerStarts(data + kVectorBytes);
    std::uint64_t quarters[4];
    std::memcpy(quarters, &any, kVectorBytes);
    return (quarters[0] | quarters[1] | quarters[2] | quarters[3]) != 0;
}

#pragma GCC diagnostic pop

}  // namespace

// Compiled twice, the processor choosing when the program starts: this loop is most of the
// time a search spends outside the reading. The choice runs before ThreadSanitizer's runtime
// is ready and crashes it, so that build keeps the one default version.
#if defined(__SANITIZE_THREAD__)
#define QVX_CLONED_FOR_CPUS
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVX_CLONED_FOR_CPUS
#endif
#endif
#ifndef QVX_CLONED_FOR_CPUS
#define QVX_CLONED_FOR_CPUS __attribute__((target_clones("avx2", "default")))
#endif

QVX_CLONED_FOR_CPUS std::size_t skipEntropyCodedData(ByteSpan bytes, std::size_t pos) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    while (pos < size && size - pos > kBlockBytes && !blockHoldsMarker(data + pos)) {
        pos += kBlockBytes;
    }
    for (; pos < size; ++pos) {
        if (data[pos] == kMarkerStart &&
            (pos + 1 == size || !continuesEntropyCodedData(data[pos + 1]))) {
            return pos;
        }
    }
    return size;
}

bool couldBeEntropyCoded(ByteSpan block) {
    // Eight bytes at a time: both tests pass at the first word of nearly every block.
    constexpr std::uint64_t kEveryByte = 0x0101010101010101;
    const auto* data = reinterpret_cast<const unsigned char*>(block.data());
    const std::uint64_t same = kEveryByte * (block.empty() ? 0U : data[0]);
    bool high = false;
    bool varied = false;
    std::size_t i = 0;
    for (; i + 8 <= block.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        high = high || (word & (kEveryByte << 7)) != 0;
        varied = varied || word != same;
        if (high && varied) {
            return true;
        }
    }
    for (; i < block.size(); ++i) {
        high = high || data[i] >= 0x80;
        varied = varied || data[i] != data[0];
    }
    return high && varied;
}

}  // namespace qvx::jpeg
