// Reading through media that fail: bad sectors are tallied and read as zeros, short reads are
// asked again, and a device that stops answering ends the reading with where it stopped.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine_step.h"
#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"

namespace qvx {
namespace {

using test::FaultySource;

// Every sector holds its own number in every byte (modulo 251, never 0 or the left-over byte).
std::vector<std::byte> numberedSectors(std::uint64_t sectors) {
    // Sector s holds 1 + s % 200 in each byte, so sector 3 holds 4. No sector holds 0, which lets
    // a zero-filled sector be told apart.
    std::vector<std::byte> bytes(sectors * kSectorSize);
    for (std::uint64_t s = 0; s < sectors; ++s) {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(s * kSectorSize), kSectorSize,
                    static_cast<std::byte>(1 + s % 200));
    }
    return bytes;
}

bool holdsSector(std::span<const std::byte> buffer, std::size_t index, std::uint64_t sector) {
    const auto one = buffer.subspan(index * kSectorSize, kSectorSize);
    // UINT64_MAX asks for a zero-filled sector, the way an unreadable sector is expected to read.
    const auto want =
        sector == UINT64_MAX ? std::byte{0} : static_cast<std::byte>(1 + sector % 200);
    return std::all_of(one.begin(), one.end(), [&](std::byte b) { return b == want; });
}

TEST(ReadRun, BadSectorsReadAsZerosAndAreTalliedOnce) {
    MemorySectorSource disk(numberedSectors(64));
    FaultySource faulty(disk);
    // Per the expected list, sectors 3, 10 to 13, 40 and 60 fail; the 0x77 fill shows whether a
    // sector was written at all.
    faulty.unreadable(3).unreadableRun(10, 4).unreadableEvery(20, 40);
    std::vector<std::byte> buffer(64 * kSectorSize, std::byte{0x77});
    UnreadableSectors tally;

    // readRun returns true only when every sector of the run was read.
    EXPECT_FALSE(readRun(faulty, 0, 64, buffer, tally));

    const std::vector<std::uint64_t> bad{3, 10, 11, 12, 13, 40, 60};
    for (std::uint64_t s = 0; s < 64; ++s) {
        const bool isBad = std::find(bad.begin(), bad.end(), s) != bad.end();
        EXPECT_TRUE(holdsSector(buffer, s, isBad ? UINT64_MAX : s)) << "sector " << s;
    }
    EXPECT_EQ(tally.count(), bad.size());
    // The touching sectors 10 to 13 form one run, so seven bad sectors make four runs.
    EXPECT_EQ(tally.runs(), (std::vector<SectorRun>{{3, 1}, {10, 4}, {40, 1}, {60, 1}}));
    EXPECT_FALSE(tally.stoppedAnsweringAt());
}

TEST(ReadRun, AShortReadIsAskedAgainAndNothingItLeftBehindIsKept) {
    MemorySectorSource disk(numberedSectors(32));
    FaultySource faulty(disk);
    faulty.shortReads(5);
    std::vector<std::byte> buffer(32 * kSectorSize);
    UnreadableSectors tally;

    readRun(faulty, 0, 32, buffer, tally);

    // Every sector must hold its own value, so the repeated request filled whatever a short read
    // left out.
    for (std::size_t s = 0; s < 32; ++s) {
        EXPECT_TRUE(holdsSector(buffer, s, s)) << "sector " << s;
    }
    EXPECT_TRUE(tally.empty());
}

TEST(ReadRun, ADeviceThatStopsAnsweringIsNotAskedForEachSector) {
    MemorySectorSource disk(numberedSectors(4096));
    FaultySource faulty(disk);
    // The first run ends before sector 2000 and reads. The second starts at 1024 and reaches past
    // it, so the whole request fails and the stop is noted at 1024.
    faulty.vanishAt(2000);
    std::vector<std::byte> buffer(1024 * kSectorSize, std::byte{0x77});
    UnreadableSectors tally;

    EXPECT_TRUE(readRun(faulty, 0, 1024, buffer, tally));
    EXPECT_FALSE(readRun(faulty, 1024, 1024, buffer, tally));

    // One request found the device gone; none was made for its sectors one by one.
    EXPECT_EQ(faulty.requests(), 2u);
    EXPECT_EQ(tally.stoppedAnsweringAt(), 1024u);
    // The second read zeroed the whole buffer, including what the first run had put there.
    EXPECT_TRUE(
        std::all_of(buffer.begin(), buffer.end(), [](std::byte b) { return b == std::byte{0}; }));
    EXPECT_FALSE(tally.empty());
    EXPECT_EQ(unreadableSummary(tally),
              "The search ended early: the disk stopped answering at sector 1024.");
}

TEST(UnreadableSectors, SummaryOfBadSectorsAndAVanishedDiskTogether) {
    UnreadableSectors tally;
    tally.add(7);
    UnreadableSectors later;
    // Of the two stop points, the earliest is kept, both within one tally and across the merge.
    later.noteStoppedAnswering(9000);
    later.noteStoppedAnswering(12000);
    tally.merge(later);
    EXPECT_EQ(tally.stoppedAnsweringAt(), 9000u);
    EXPECT_EQ(unreadableSummary(tally),
              "1 sector could not be read (sector 7); it was searched as zeros. The search ended "
              "early: the disk stopped answering at sector 9000.");
}

}  // namespace
}  // namespace qvx
