// The number readings a report list uses to compare two cells of a column. Plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvx {

// A cell made entirely of hexadecimal digits (an optional "0x" first): its value as an
// unsigned 32-bit number, 0xFFFFFFFF for anything larger. Decimal texts without leading zeros
// keep their order this way up to eight digits, which is why list columns of counts sort right.
std::optional<std::uint32_t> readHexCell(std::string_view text);

// A cell made entirely of a decimal floating-point number ("-1.5", ".5", "2e3"), optionally
// followed by one "%". The decimal point is always ".", whatever the user's locale.
std::optional<double> readNumberCell(std::string_view text);

}  // namespace qvx
