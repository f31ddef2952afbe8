/*
 * Tests UnreadableSectors, a tally that keeps bad sectors as runs of adjacent sectors in a bounded
 * list while counting every one. It also tests readRun, which reads a span into a buffer,
 * zero-fills the sectors that fail and notes them in a tally. unreadableSummary turns a tally into
 * a sentence for the user, empty when nothing failed.
 */
#include "core/unreadable_sectors.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/engine_step.h"
#include "core/memory_sector_source.h"

namespace qvx {
namespace {

TEST(UnreadableSectors, MergesTouchingRunsAndCountsEachSectorOnce) {
    UnreadableSectors tally;
    tally.add(100);
    // 101 and 102 follow right after 100, so the three join into one run; adding 102 again changes
    // nothing.
    tally.add(101, 2);
    tally.add(102);  // already noted
    tally.add(200);
    EXPECT_EQ(tally.count(), 4u);
    EXPECT_EQ(tally.first(), 100u);
    EXPECT_EQ(tally.runs(), (std::vector<SectorRun>{{100, 3}, {200, 1}}));
    EXPECT_EQ(unreadableSummary(tally),
              "4 sectors could not be read (the first at sector 100); they were searched as "
              "zeros.");
}

TEST(UnreadableSectors, KeepsABoundedListButCountsEverySector) {
    UnreadableSectors tally;
    for (std::uint64_t s = 0; s < 1000; ++s) {
        // No two of these sectors touch, so each is its own run; the list stops at kMaxRunsKept
        // and the rest are only counted.
        tally.add(s * 2);  // every other sector of a dying disk
    }
    EXPECT_EQ(tally.count(), 1000u);
    EXPECT_EQ(tally.runs().size(), UnreadableSectors::kMaxRunsKept);
    EXPECT_EQ(tally.runsNotKept(), 1000u - UnreadableSectors::kMaxRunsKept);

    UnreadableSectors total;
    total.add(5000, 3);
    // The merge adds the counts, 3 plus 1000, and first() becomes the lowest sector of either
    // tally, 0.
    total.merge(tally);
    EXPECT_EQ(total.count(), 1003u);
    EXPECT_EQ(total.first(), 0u);
}

TEST(UnreadableSectors, SummaryNamesASingleRun) {
    UnreadableSectors none;
    EXPECT_EQ(unreadableSummary(none), "");
    UnreadableSectors one;
    one.add(7);
    EXPECT_EQ(unreadableSummary(one),
              "1 sector could not be read (sector 7); it was searched as zeros.");
    UnreadableSectors run;
    run.add(10, 5);
    EXPECT_EQ(unreadableSummary(run),
              "5 sectors could not be read (sectors 10 to 14); they were searched as zeros.");
}

// A source that only says whether a run failed, like most sources: readRun finds the failed
// sectors itself and zero-fills them.
class RunOnlySource final : public SectorSource {
  public:
    // Only forwards reads, so readRun gets a result for the whole run and must find the failed
    // sectors itself.
    explicit RunOnlySource(MemorySectorSource& inner) : inner_(inner) {}
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        return inner_.readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return inner_.sectorCount(); }

  private:
    MemorySectorSource& inner_;
};

TEST(ReadRun, ZeroFillsAndNotesExactlyTheSectorsThatFailed) {
    std::vector<std::byte> bytes(16 * kSectorSize, std::byte{0xAB});
    // Sectors 3, 4 and 9 fail; the read starts at sector 2, so they sit at buffer indices 1, 2 and
    // 7.
    MemorySectorSource memory(bytes, {3, 4, 9});
    RunOnlySource runOnly(memory);
    for (SectorSource* source : std::vector<SectorSource*>{&memory, &runOnly}) {
        std::vector<std::byte> buffer(12 * kSectorSize, std::byte{0x11});
        UnreadableSectors tally;
        EXPECT_FALSE(readRun(*source, 2, 12, buffer, tally));
        EXPECT_EQ(tally.runs(), (std::vector<SectorRun>{{3, 2}, {9, 1}}));
        EXPECT_EQ(buffer[0], std::byte{0xAB});
        EXPECT_EQ(buffer[1 * kSectorSize], std::byte{0});        // sector 3
        EXPECT_EQ(buffer[7 * kSectorSize + 511], std::byte{0});  // sector 9
        EXPECT_EQ(buffer[8 * kSectorSize], std::byte{0xAB});

        UnreadableSectors clean;
        // Sectors 10 to 13 hold no bad one, so this run reads cleanly and the tally stays empty.
        EXPECT_TRUE(readRun(*source, 10, 4, buffer, clean));
        EXPECT_TRUE(clean.empty());
    }
}

}  // namespace
}  // namespace qvx
