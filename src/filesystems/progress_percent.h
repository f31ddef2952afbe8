// The share of a step done, as the progress bar shows it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qvx {

// done * 100 / total, capped at 100; 100 for an empty total.
constexpr int progressPercent(std::uint64_t done, std::uint64_t total) {
    if (total == 0 || done >= total) {
        return 100;
    }
    // Divide first where the product could overflow.
    const std::uint64_t percent =
        total > UINT64_MAX / 100 ? done / (total / 100) : done * 100 / total;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

}  // namespace qvx
