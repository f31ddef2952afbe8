#include "core/trimmed.h"

#include <string_view>

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(Trimmed, DropsAsciiWhiteSpaceAtBothEndsOnly) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  ST1000DM003 \n", "ST1000DM003"},
        {"\tinner  spaces stay\r\n", "inner  spaces stay"},
        {"x", "x"},
        {"\xA0nbsp\xA0", "\xA0nbsp\xA0"},  // a byte of a wider text is not white space
        {std::string_view("\0a\0", 3), std::string_view("\0a\0", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.text), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace qvx
