// What the fuzz targets share: the fuzzer's input as engine bytes, and a check that stops the
// run (so libFuzzer keeps the input) when a result breaks its promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/bytes.h"

namespace qvx::fuzz {

inline ByteSpan inputBytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const std::byte*>(data), size};
}

inline void require(bool promiseKept) {
    if (!promiseKept) {
        std::abort();
    }
}

// A picture's end lies inside the bytes it was found in, and past its first byte.
inline void requireEndInside(const std::optional<std::size_t>& end, ByteSpan bytes) {
    require(!end || (*end > 0 && *end <= bytes.size()));
}

}  // namespace qvx::fuzz
