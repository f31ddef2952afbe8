// Text from devices and table files comes padded with blanks, tabs and line ends.
#pragma once

#include <string_view>

namespace qvx {

// The white space of C's isspace in the "C" locale, whatever locale the program runs in.
constexpr bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `text` without white space at either end.
constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace qvx
