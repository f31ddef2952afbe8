// Numbers read digit by digit out of text that comes from data (signature tables, sysfs
// files, list cells): no locale, no exceptions, and no overflow however long the text is.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace qvx {

// The value of one hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'); nothing for another character.
constexpr std::optional<unsigned> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

// The number that the decimal digits at the start of `text` spell, 0 when it starts with none;
// what follows them is ignored. A number too large for 64 bits reads as the largest one.
constexpr std::uint64_t leadingDecimal(std::string_view text) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

}  // namespace qvx
