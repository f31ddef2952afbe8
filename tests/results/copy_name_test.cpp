/*
 * Checks that openedCopyName writes "QVXC", then the counter, then the name from its first dot on.
 * A dot-less name such as "README" follows a dot whole, and the largest 32-bit counter prints in
 * full.
 */
#include "results/copy_name.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(OpenedCopyName, KeepsEverythingAfterTheFirstDot) {
    struct Case {
        std::uint32_t counter;
        const char* name;
        const char* copy;
    };
    const Case cases[] = {
        {0, "IMG_0001.JPG", "QVXC0.JPG"},
        {1, "a.b.txt", "QVXC1.b.txt"},
        {2, "README", "QVXC2.README"},
        {7, "VOKA00001.jpg", "QVXC7.jpg"},
        {4294967295u, ".hidden", "QVXC4294967295.hidden"},
        {3, "ends.", "QVXC3."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openedCopyName(c.counter, c.name), c.copy) << c.name;
    }
}

}  // namespace
}  // namespace qvx
