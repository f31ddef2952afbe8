/*
 * Table tests of two checks on the sector boxes: readSectorBox reads one box's text as a whole
 * signed 64-bit integer or nothing, and checkScanRange turns start, end and optional minimum and
 * maximum texts into an accepted ScanRange or the text of the first fault. Each case prints its
 * own texts when it fails.
 */
#include "wizard/range_check.h"

#include <gtest/gtest.h>

#include <string>

#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

TEST(ReadSectorBox, TakesWholeIntegersOnly) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // One leading sign and surrounding spaces are taken; inner spaces, a fraction, a doubled sign
    // and INT64_MAX plus one give nothing.
    const Case cases[] = {
        {"0", 0},
        {" 42 ", 42},
        {"+7", 7},
        {"-3", -3},
        {"9223372036854775807", INT64_MAX},
        {"4294967296", 4294967296},  // beyond 32 bits: a 2 TiB disk's sector count
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"+-1", std::nullopt},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make blank texts visible in a failure.
        EXPECT_EQ(readSectorBox(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(CheckScanRange, AcceptsOrRefusesWithTheMessageOfTheFirstFault) {
    struct Case {
        const char* start;
        const char* end;
        std::optional<std::string_view> minimum;
        std::optional<std::string_view> maximum;
        // Built in the cases either from a ScanRange or from a message text, and compared whole by
        // EXPECT_EQ.
        RangeVerdict verdict;
    };
    // End may equal the maximum but must exceed start, and an unreadable start or maximum gives
    // kEnterAnInteger.
    const Case cases[] = {
        {"0", "1000", "0", "1000", ScanRange{0, 1000}},  // End equal to Max
        {"999", "1000", "0", "1000", ScanRange{999, 1000}},
        {"0", "1001", "0", "1000", texts::kEndAboveMaximum},
        {"5", "5", "0", "1000", texts::kEndNotAboveStart},
        {"6", "5", "0", "1000", texts::kEndNotAboveStart},
        {"-1", "5", "0", "1000", texts::kStartBelowMinimum},
        {"x", "5", "0", "1000", texts::kEnterAnInteger},
        {"0", "5", "0", "", texts::kEnterAnInteger},
        // Above the maximum is told before start after end.
        {"2000", "1001", "0", "1000", texts::kEndAboveMaximum},
        // The whole disk's boxes, no minimum or maximum; above 2^31 sectors stays exact.
        {"0", "4294967296", std::nullopt, std::nullopt, ScanRange{0, 4294967296}},
        {"0", "0", std::nullopt, std::nullopt, texts::kEndNotAboveStart},
    };
    for (const auto& c : cases) {
        // The braced argument passes the texts in the order start, end, minimum, maximum.
        const auto verdict = checkScanRange({c.start, c.end, c.minimum, c.maximum});
        EXPECT_EQ(verdict, c.verdict) << c.start << ".." << c.end;
    }
}

}  // namespace
}  // namespace qvx
