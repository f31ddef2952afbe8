// FAT date and time words as a directory entry stores them.
#pragma once

#include <cstdint>

namespace qvx::test {

constexpr std::uint16_t fatDate(unsigned day, unsigned month, unsigned year) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

constexpr std::uint16_t fatTime(unsigned hour, unsigned minute, unsigned twoSeconds = 0) {
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | twoSeconds);
}

}  // namespace qvx::test
