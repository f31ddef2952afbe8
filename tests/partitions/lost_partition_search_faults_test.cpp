// The lost-partition search on media that fail: bad sectors, a stalled read with a stop
// during it, and a disk that stops answering mid-search.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/faulty_source.h"
#include "fixtures/sparse_disk.h"
#include "partitions/lost_partition_search.h"
#include "partitions/search_candidates.h"

namespace qvx {
namespace {

using namespace qvx::test;

constexpr std::uint64_t kDiskSectors = 2'000'000;
constexpr ChsGeometry kStandard{kDiskSectors / 16065, 255, 63};

// FAT32 boot sectors at 1 MiB boundaries 100, 300, 500 and 900 (and at head 1 of cylinder 0).
SparseDisk sampleDisk() {
    SparseDisk disk(kDiskSectors);
    writeFat32BootSector(disk.sector(63), 1000);
    for (const std::uint64_t mib : {100, 300, 500, 900}) {
        writeFat32BootSector(disk.sector(mib * 2048), 1000);
    }
    return disk;
}

std::vector<std::uint64_t> starts(const DiskPartitionTable& table) {
    std::vector<std::uint64_t> result;
    for (const auto& entry : table.entries()) {
        result.push_back(entry.startSector);
    }
    return result;
}

PartitionSearchOutcome search(SectorSource& source, DiskPartitionTable& table,
                              std::stop_token stop = {}) {
    FoundList<PartitionEntry> found;
    return searchLostPartitions(source, {kStandard, false}, table, found, silentObserver(), stop);
}

TEST(LostPartitionSearchFaults, GoesOnPastBadSectorsAndCountsEachOnce) {
    SparseDisk disk = sampleDisk();
    FaultySource faulty(disk);
    // The boot sector at 300 MiB is unreadable, and a long bad stretch covers many candidates.
    const std::uint64_t stretchStart = 600 * 2048 - 7;
    const std::uint64_t stretchEnd = 700 * 2048 - 7;
    faulty.unreadable(300 * 2048).unreadableRun(stretchStart, stretchEnd - stretchStart);
    DiskPartitionTable table;

    const auto outcome = search(faulty, table);

    EXPECT_EQ(starts(table), (std::vector<std::uint64_t>{63, 100 * 2048, 500 * 2048, 900 * 2048}));
    EXPECT_FALSE(outcome.stopped);
    // Each candidate sector met in the stretch counts once, with the boot sector at 300 MiB.
    std::uint64_t candidatesInStretch = 0;
    SearchCandidates candidates(kStandard, kDiskSectors, false);
    while (const auto candidate = candidates.next()) {
        candidatesInStretch += candidate->sector >= stretchStart && candidate->sector < stretchEnd;
    }
    EXPECT_EQ(outcome.unreadable.count(), 1 + candidatesInStretch);
    EXPECT_EQ(outcome.unreadable.first(), 300u * 2048);
    EXPECT_FALSE(outcome.unreadable.stoppedAnsweringAt());
}

TEST(LostPartitionSearchFaults, AStopDuringAStalledReadKeepsWhatWasFound) {
    SparseDisk disk = sampleDisk();
    FaultySource faulty(disk);
    faulty.stallAt(400 * 2048, std::chrono::minutes(10));
    std::stop_source stop;
    DiskPartitionTable table;
    PartitionSearchOutcome outcome;
    std::thread searching([&] { outcome = search(faulty, table, stop.get_token()); });
    faulty.waitForStall();
    stop.request_stop();
    faulty.endStall();
    searching.join();

    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(starts(table), (std::vector<std::uint64_t>{63, 100 * 2048, 300 * 2048}));
}

TEST(LostPartitionSearchFaults, ADiskThatStopsAnsweringEndsTheSearch) {
    SparseDisk disk = sampleDisk();
    FaultySource faulty(disk);
    faulty.vanishAt(700 * 2048);
    DiskPartitionTable table;

    const auto outcome = search(faulty, table);

    EXPECT_EQ(faulty.requestsAfterGone(), 0u);
    EXPECT_EQ(outcome.unreadable.stoppedAnsweringAt(), 700u * 2048);
    EXPECT_EQ(starts(table), (std::vector<std::uint64_t>{63, 100 * 2048, 300 * 2048, 500 * 2048}));
}

// A disk found gone by the table reading is not asked again: the search says where it stopped
// answering and ends.
TEST(LostPartitionSearchFaults, ADiskAlreadyGoneIsNotReadAgain) {
    SparseDisk disk = sampleDisk();
    FaultySource faulty(disk);
    faulty.vanishAt(0);
    std::vector<std::byte> sector(kSectorSize);
    EXPECT_EQ(faulty.readSectors(0, 1, sector), 0);
    const std::uint64_t requestsBefore = faulty.requestsAfterGone();
    DiskPartitionTable table;

    const auto outcome = search(faulty, table);

    EXPECT_EQ(faulty.requestsAfterGone(), requestsBefore);
    EXPECT_EQ(outcome.unreadable.stoppedAnsweringAt(), 0u);
    EXPECT_EQ(outcome.found, 0u);
}

}  // namespace
}  // namespace qvx
