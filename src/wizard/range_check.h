// Reading and checking the sector range the user chose on the criteria page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace qvx {

// The range Next accepted: sectors start, start + 1, ... below end.
struct ScanRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool operator==(const ScanRange&) const = default;
};

// The number in a range box: an optional sign and decimal digits, blanks allowed around them.
// Nothing else (letters, a second number, a value beyond 64 bits) reads as a number.
std::optional<std::int64_t> readSectorBox(std::string_view text);

// The texts of the boxes Next reads. minimum and maximum are given only for the Sector Range
// criterion, whose boxes the user types into; the other criteria fill theirs themselves.
struct RangeBoxes {
    std::string_view start;
    std::string_view end;
    std::optional<std::string_view> minimum;
    std::optional<std::string_view> maximum;
};

// The range Next accepts, or the message that refuses it (one of the texts in
// wizard_texts.h). A view, so that a refusal compares by its text.
using RangeVerdict = std::variant<ScanRange, std::string_view>;

// Checked in this order: every box holds an integer; end not above the maximum; start not
// below the minimum; end above start.
RangeVerdict checkScanRange(const RangeBoxes& boxes);

}  // namespace qvx
