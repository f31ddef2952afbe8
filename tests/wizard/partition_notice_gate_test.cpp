#include "wizard/partition_notice_gate.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(PartitionNoticeGate, ActsOnlyOnTheDiskPageAndOncePerVisit) {
    PartitionNoticeGate gate;
    EXPECT_FALSE(gate.takeAction()) << "nothing offered yet";

    gate.offer();  // the sector reader's hook during the table reading at Next
    EXPECT_TRUE(gate.takeAction());
    gate.offer();  // the reading's own verdict, the same visit
    gate.leaveDiskPage();
    EXPECT_FALSE(gate.takeAction());

    gate.offer();  // a failing read while the criteria page is shown
    gate.enterDiskPage();
    EXPECT_FALSE(gate.takeAction()) << "an offer away from the disk page is not kept";

    gate.offer();  // Back armed it again
    gate.leaveDiskPage();
    EXPECT_TRUE(gate.takeAction());
}

}  // namespace
}  // namespace qvx
