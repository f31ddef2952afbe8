/*
 * Parses each range box as one whole decimal integer and checks the boxes against each other. A
 * missing minimum counts as 0 and a missing maximum as the end itself, so those two checks always
 * pass for criteria that fill their own boxes.
 */
#include "wizard/range_check.h"

#include <charconv>

#include "wizard/wizard_texts.h"

namespace qvx {

std::optional<std::int64_t> readSectorBox(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // std::from_chars accepts '-' but not '+', so a leading '+' is removed here; "+-5" would then
    // parse as -5, so it is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An empty box fails, trailing text such as "12abc" leaves end short of the text's end, and a
    // value beyond 64 bits returns result_out_of_range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

RangeVerdict checkScanRange(const RangeBoxes& boxes) {
    const auto start = readSectorBox(boxes.start);
    const auto end = readSectorBox(boxes.end);
    const auto minimum =
        boxes.minimum ? readSectorBox(*boxes.minimum) : std::optional<std::int64_t>(0);
    const auto maximum = boxes.maximum ? readSectorBox(*boxes.maximum) : end;
    if (!start || !end || !minimum || !maximum) {
        return texts::kEnterAnInteger;
    }
    if (*maximum < *end) {
        return texts::kEndAboveMaximum;
    }
    if (*start < *minimum) {
        return texts::kStartBelowMinimum;
    }
    // For example, start 100 with end 100 is refused as an empty range.
    if (*end <= *start) {
        return texts::kEndNotAboveStart;
    }
    return ScanRange{*start, *end};
}

}  // namespace qvx
