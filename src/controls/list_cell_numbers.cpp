/*
 * Reads a cell's bytes as a hexadecimal or decimal number by scanning them by hand. Hex digits are
 * valued with hexDigitValue; a decimal text must match the exact number grammar before strtod_l
 * converts it in the C locale.
 */
#include "controls/list_cell_numbers.h"

#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <string>

#include "core/number_text.h"

namespace qvx {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of decimal digits; returns how many there were.
std::size_t skipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at - start;
}

// The application may set a locale whose decimal point is not "."; numbers in list cells are
// always written with ".", so they are converted in the C locale.
double toDoubleInCLocale(const std::string& text) {
    // The C locale object is made on first use and kept for every later call.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

std::optional<std::uint32_t> readHexCell(std::string_view text) {
    // The prefix is removed only when something follows it, so "0x" alone is read as digits and
    // fails on the "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = hexDigitValue(c);
        if (!digit) {
            return std::nullopt;
        }
        // Once the value passes 0xFFFFFFFF it stops growing but every later character must still
        // be a hex digit; "1FFFFFFFF" gives 0xFFFFFFFF, while "1FFFFFFFG" gives nothing. At most
        // 0xFFFFFFFF * 16 + 15 is ever stored, far inside 64 bits.
        if (value <= 0xFFFFFFFFu) {
            value = value * 16 + *digit;
        }
    }
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

std::optional<double> readNumberCell(std::string_view text) {
    // Only one trailing "%" is removed; "5%%" keeps a "%" and fails the end check.
    if (!text.empty() && text.back() == '%') {
        text.remove_suffix(1);
    }
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    std::size_t mantissaDigits = skipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissaDigits += skipDigits(text, at);
    }
    // At least one digit is needed on either side of the point: "." and "-" fail, "5." and ".5"
    // pass.
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        // An exponent needs digits, so "2e" and "2e+" fail.
        if (skipDigits(text, at) == 0) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    // The whole checked text converts; "-1.5%" gives -1.5, since the sign was removed earlier.
    return toDoubleInCLocale(std::string(text));
}

}  // namespace qvx
