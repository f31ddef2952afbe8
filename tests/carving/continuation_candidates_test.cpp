// Which blocks may begin a piece of a broken JPEG's scan data: a marker that no scan holds
// rules a block out, wherever in it the marker lies.
#include "carving/continuation_candidates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"

namespace qvx {
namespace {

struct MarkerCase {
    std::size_t at;  // where the bytes are put in a block of scan-like data
    std::vector<std::uint8_t> bytes;
    bool mayContinue;
};

TEST(ContinuationCandidates, AMarkerThatNoScanHoldsRulesABlockOut) {
    const std::vector<MarkerCase> cases{
        {0, {0x12, 0x34}, true},                      // no marker at all
        {100, {0xFF, 0x00}, true},                    // a stuffed byte
        {200, {0xFF, 0xD3}, true},                    // a restart marker
        {300, {0xFF, 0xFF, 0xD0}, true},              // fill before a restart marker
        {400, {0xFF, 0xC4}, true},                    // tables between progressive scans
        {0, {0xFF, 0xD8}, false},                     // a picture's start, first in the block
        {250, {0xFF, 0xE1}, false},                   // an application segment inside it
        {510, {0xFF, 0xC0}, false},                   // a frame, in the block's last two bytes
        {300, {0xFF, 0xD9, 0x00, 0xFF, 0xD8}, true},  // the end: another file may follow
        {kSectorSize - 1, {0xFF}, true},              // a marker byte with nothing after it
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        std::vector<std::byte> block(kSectorSize);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<std::byte>((i * 37 + 11) % 0xF0);  // varied, below 0xFF
        }
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            block[c.at + i] = static_cast<std::byte>(c.bytes[i]);
        }
        EXPECT_EQ(mayContinueJpeg(block), c.mayContinue);
    }
}

}  // namespace
}  // namespace qvx
