/*
 * Table-driven checks of two parsers. hexDigitValue must accept 0-9, a-f and A-F and reject the
 * characters just outside those ranges. leadingDecimal must read only the digits at the start of a
 * text and stop at the first non-digit.
 */
#include "core/number_text.h"

#include <limits>
#include <string_view>

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(NumberText, HexDigitsInBothCasesAndNothingAroundThem) {
    const struct {
        char c;
        std::optional<unsigned> value;
    } cases[] = {
        {'0', 0U}, {'9', 9U}, {'a', 10U}, {'f', 15U}, {'A', 10U}, {'F', 15U}, {'/', {}}, {':', {}},
        {'@', {}}, {'G', {}}, {'`', {}},  {'g', {}},  {' ', {}},  {'\0', {}}, {'x', {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexDigitValue(c.c), c.value) << static_cast<int>(c.c);
    }
}

// A leading space or sign gives zero. The last cases check that one past the uint64 maximum, and
// anything longer, clamps to the maximum instead of wrapping.
TEST(NumberText, LeadingDecimalDigitsSaturateAtTheLargestNumber) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string_view text;
        std::uint64_t value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {" 12", 0},
        {"-3", 0},
        {"0", 0},
        {"007", 7},
        {"512\n", 512},
        {"123abc", 123},
        {"18446744073709551614", kMax - 1},
        {"18446744073709551615", kMax},
        {"18446744073709551616", kMax},
        {"99999999999999999999999", kMax},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadingDecimal(c.text), c.value) << c.text;
    }
}

}  // namespace
}  // namespace qvx
