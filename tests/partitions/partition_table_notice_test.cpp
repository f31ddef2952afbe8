/*
 * Tests that PartitionTableNotice's tryFire returns true only when passed true, and then only once
 * until arm is called again. It also checks the exact status text. A second test has eight threads
 * calling tryFire concurrently and expects exactly one success in total.
 */
#include "partitions/partition_table_notice.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(PartitionTableNotice, ActsOncePerVisitOfTheDiskPage) {
    PartitionTableNotice notice;
    EXPECT_FALSE(notice.tryFire(false)) << "never away from the disk page";
    EXPECT_TRUE(notice.tryFire(true));
    EXPECT_FALSE(notice.tryFire(true)) << "a second notice during the same visit";
    notice.arm();  // Back to the disk page
    EXPECT_TRUE(notice.tryFire(true));
    EXPECT_EQ(PartitionTableNotice::kStatusText,
              "Partition Table is corrupted. Software is Searching Partitions...");
}

TEST(PartitionTableNotice, ActsOnceWhenCalledFromSeveralThreads) {
    PartitionTableNotice notice;
    std::atomic<int> fired{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 100; ++j) {
                fired += notice.tryFire(true) ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Eight threads each make 100 attempts, so 800 in all, and exactly one may succeed; the test
    // fails if two threads both see the notice as not yet fired.
    EXPECT_EQ(fired.load(), 1);
}

}  // namespace
}  // namespace qvx
