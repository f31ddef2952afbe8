#include "partitions/lost_partition_search.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/faulty_source.h"
#include "fixtures/sparse_disk.h"
#include "partitions/boot_sector_signs.h"
#include "partitions/search_candidates.h"

namespace qvx {
namespace {

using namespace qvx::test;

constexpr std::uint64_t kDiskSectors = 2'000'000;
constexpr ChsGeometry kStandard{kDiskSectors / 16065, 255, 63};

struct Found {
    std::string label;
    std::uint64_t start;
    std::uint64_t end;
    PartitionOrigin origin;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.label << " [" << found.start << ", " << found.end << ") by "
               << originName(found.origin);
}

std::vector<Found> found(const DiskPartitionTable& table) {
    std::vector<Found> result;
    for (const auto& entry : table.entries()) {
        result.push_back({entry.label, entry.startSector, entry.endSector, entry.origin});
    }
    return result;
}

struct RecordingObserver : EngineObserver {
    void onProgress(int percent, std::string_view barText) override {
        percents.push_back(percent);
        texts.emplace_back(barText);
    }
    std::vector<int> percents;
    std::vector<std::string> texts;
};

PartitionSearchOutcome search(SparseDisk& disk, DiskPartitionTable& table,
                              PartitionSearchRequest request = {kStandard, false}) {
    return searchLostPartitions(disk, request, table, silentObserver(), {});
}

TEST(RecogniseBootSector, ReadsFileSystemAndPartitionLength) {
    struct Case {
        const char* name;
        void (*write)(std::span<std::byte>);
        std::optional<PartitionFileSystem> fileSystem;
        std::uint64_t sectors;
    };
    const Case cases[] = {
        {"FAT32", [](auto s) { writeFat32BootSector(s, 409'600); }, PartitionFileSystem::Fat32,
         409'600},
        {"large FAT16", [](auto s) { writeFat16BootSector(s, 0, 204'800); },
         PartitionFileSystem::Fat16, 204'800},
        // Small FAT volumes keep their size in the 16-bit field; taking only the 32-bit one
        // gave a partition that ends where it starts.
        {"small FAT16", [](auto s) { writeFat16BootSector(s, 32'768, 0); },
         PartitionFileSystem::Fat16, 32'768},
        // NTFS leaves the backup boot sector in the partition's last sector out of its count.
        {"NTFS", [](auto s) { writeNtfsBootSector(s, 120'831); }, PartitionFileSystem::Ntfs,
         120'832},
        {"NTFS above 2 TiB", [](auto s) { writeNtfsBootSector(s, 0x1'2345'6789); },
         PartitionFileSystem::Ntfs, 0x1'2345'678A},
        {"FAT32 without 0xAA",
         [](auto s) {
             writeFat32BootSector(s, 1000);
             writeSignature(s, 0x55, 0x00);
         },
         std::nullopt, 0},
        {"exFAT", [](auto s) { writeText(s, 3, "EXFAT   "), writeSignature(s); }, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::byte, kSectorSize> sector{};
        c.write(sector);
        const auto recognised = recogniseBootSector(sector);
        ASSERT_EQ(recognised.has_value(), c.fileSystem.has_value());
        if (recognised) {
            EXPECT_EQ(recognised->fileSystem, *c.fileSystem);
            EXPECT_EQ(recognised->sectorCount, c.sectors);
        }
    }
}

TEST(SearchGeometry, KeepsSixtyThreeSectorsPerTrackAndConvertsTheRest) {
    struct Case {
        ChsGeometry reported;
        ChsGeometry searched;
    };
    const Case cases[] = {
        {{1000, 16, 63}, {1000, 16, 63}},
        {{1000, 255, 63}, {1000, 255, 63}},
        {{1000, 16, 32}, {1000 * 16 * 32 / 16065, 255, 63}},
        {{0, 0, 0}, {2'000'000 / 16065, 255, 63}},  // nothing reported: the image default
        {{UINT64_MAX, 255, 32}, {UINT64_MAX / 16065, 255, 63}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchGeometry(c.reported, 2'000'000), c.searched);
    }
}

TEST(SearchCandidates, AscendingOnceEachNamedByTheFirstRule) {
    const ChsGeometry geometry{10, 16, 63};  // 1008 sectors per cylinder
    using O = PartitionOrigin;
    const std::vector<std::pair<std::uint64_t, O>> expected = {
        {0, O::MiBAligned},       {63, O::CylinderHead1},   {1008, O::CylinderHead0},
        {1071, O::CylinderHead1}, {2016, O::CylinderHead0}, {2048, O::MiBAligned},
        {2079, O::CylinderHead1}, {3024, O::CylinderHead0}, {3087, O::CylinderHead1},
        {4032, O::CylinderHead0}, {4095, O::CylinderHead1}, {4096, O::MiBAligned},
    };
    SearchCandidates candidates(geometry, 4100, false);
    std::vector<std::pair<std::uint64_t, O>> listed;
    while (const auto candidate = candidates.next()) {
        listed.emplace_back(candidate->sector, candidate->rule);
    }
    EXPECT_EQ(listed, expected);

    // The deep search adds every other track start: 4100 / 63 + 1 track starts, of which
    // the cylinder rules name 9 and the 1 MiB rule sector 0.
    SearchCandidates deep(geometry, 4100, true);
    std::size_t tracks = 0;
    std::size_t total = 0;
    while (const auto candidate = deep.next()) {
        ++total;
        tracks += candidate->rule == O::TrackStart ? 1 : 0;
    }
    EXPECT_EQ(tracks, 4100 / 63 + 1 - 10);
    EXPECT_EQ(total, expected.size() + tracks);
}

// Where a partition starts decides which rule finds it; the cylinder rule of head 1 alone
// misses everything but the first partition of a CHS-era disk.
TEST(LostPartitionSearch, EachRuleFindsItsPartitions) {
    SparseDisk disk(kDiskSectors);
    writeFat16BootSector(disk.sector(63), 32'000, 0);                // head 1 of cylinder 0
    writeFat32BootSector(disk.sector(10 * 16065), 100'000);          // head 0 of cylinder 10
    writeNtfsBootSector(disk.sector(2048 * 200), 50'000 - 1);        // 1 MiB boundary
    writeFat32BootSector(disk.sector(40 * 16065 + 7 * 63), 70'000);  // head 7 of cylinder 40
    writeFat32BootSector(disk.sector(777'777), 70'000);              // nowhere a rule looks

    DiskPartitionTable table;
    RecordingObserver observer;
    const auto outcome = searchLostPartitions(disk, {kStandard, false}, table, observer, {});
    EXPECT_EQ(found(table),
              (std::vector<Found>{
                  {"Partition - 1 ( FAT16 )", 63, 32'063, PartitionOrigin::CylinderHead1},
                  {"Partition - 2 ( FAT32 )", 160'650, 260'650, PartitionOrigin::CylinderHead0},
                  {"Partition - 3 ( NTFS )", 409'600, 459'600, PartitionOrigin::MiBAligned},
              }));
    EXPECT_EQ(outcome.found, 3U);
    EXPECT_FALSE(outcome.stopped);
    ASSERT_FALSE(observer.percents.empty());
    EXPECT_TRUE(std::is_sorted(observer.percents.begin(), observer.percents.end()));
    EXPECT_EQ(observer.percents.back(), 100);
    EXPECT_EQ(observer.texts.back(), "Completed ");

    const auto deep = searchLostPartitions(disk, {kStandard, true}, table, observer, {});
    EXPECT_EQ(deep.found, 1U);
    EXPECT_EQ(found(table).back(),
              (Found{"Partition - 4 ( FAT32 )", 643'041, 713'041, PartitionOrigin::TrackStart}));
}

TEST(LostPartitionSearch, WalksTheReportedGeometry) {
    // Head 1 of cylinder 5 with 16 heads; with 32 sectors per track the disk is searched as
    // 255 x 63, where head 1 of cylinder 3 lies at 48258.
    SparseDisk disk(kDiskSectors);
    writeFat32BootSector(disk.sector(5 * 16 * 63 + 63), 70'000);
    writeFat32BootSector(disk.sector(5 * 16 * 32 + 32), 70'000);
    writeFat32BootSector(disk.sector(48'258), 70'000);

    struct Case {
        ChsGeometry reported;
        std::uint64_t start;
    };
    for (const Case c :
         {Case{{kDiskSectors / 1008, 16, 63}, 5103}, Case{{kDiskSectors / 512, 16, 32}, 48'258}}) {
        DiskPartitionTable table;
        search(disk, table, {c.reported, false});
        ASSERT_EQ(table.count(), 1U);
        EXPECT_EQ(table.entries()[0].startSector, c.start);
        EXPECT_EQ(table.entries()[0].origin, PartitionOrigin::CylinderHead1);
    }
}

TEST(LostPartitionSearch, AddsOnlyPartitionsNotListedYet) {
    SparseDisk disk(kDiskSectors);
    writeFat32BootSector(disk.sector(2048), 100'000);
    writeNtfsBootSector(disk.sector(204'800), 99'999);

    DiskPartitionTable table;
    table.append(PartitionFileSystem::Fat32, 2048, 102'048, PartitionOrigin::PrimaryEntry);
    table.append(PartitionFileSystem::Ntfs, 204'800, 304'800, PartitionOrigin::PrimaryEntry);
    EXPECT_EQ(search(disk, table).found, 0U);
    EXPECT_EQ(search(disk, table).found, 0U) << "a second search adds nothing either";

    // A listed start is one volume, however its boot sector measures it: a table entry one
    // sector longer than its NTFS volume, or a FAT32 volume grown or shrunk in place, is not
    // listed twice.
    writeFat32BootSector(disk.sector(2048), 90'000);
    writeNtfsBootSector(disk.sector(204'800), 150'000);
    EXPECT_EQ(search(disk, table).found, 0U);
    EXPECT_EQ(table.count(), 2U);
}

// Boot sectors that claim nothing, or more than the disk holds behind them, are debris.
TEST(LostPartitionSearch, AddsNoBootSectorOfNoSizeOrReachingPastTheDisk) {
    SparseDisk disk(kDiskSectors);
    const std::uint64_t last = 900 * 2048;  // room behind it: kDiskSectors - last
    writeFat32BootSector(disk.sector(2048), 0);
    writeFat16BootSector(disk.sector(4096), 0, 0);
    writeNtfsBootSector(disk.sector(6144), 0);
    writeNtfsBootSector(disk.sector(8192), UINT64_MAX);      // 2^64 sectors with its backup
    writeFat32BootSector(disk.sector(10'240), 0xFFFF'FFFF);  // 2 TiB on a 1 GiB disk
    writeFat32BootSector(disk.sector(last), static_cast<std::uint32_t>(kDiskSectors - last + 1));
    writeFat32BootSector(disk.sector(last + 2048),
                         static_cast<std::uint32_t>(kDiskSectors - last - 2048));

    DiskPartitionTable table;
    search(disk, table);
    EXPECT_EQ(found(table), (std::vector<Found>{{"Partition - 1 ( FAT32 )", last + 2048,
                                                 kDiskSectors, PartitionOrigin::MiBAligned}}));
}

// The deep search tests every track start, where a volume's backup boot sector may lie: FAT32
// keeps one 6 sectors in, NTFS one in the partition's last sector.
TEST(LostPartitionSearch, BackupBootSectorIsNotAnotherPartition) {
    SparseDisk disk(kDiskSectors);
    const std::uint64_t fat = 51 * 2048;  // + 6 is a track start
    writeFat32BootSector(disk.sector(fat), 400'000);
    writeFat32BootSector(disk.sector(fat + 6), 400'000);
    const std::uint64_t ntfs = 600 * 2048;
    const std::uint64_t ntfsEnd = 20'000 * 63 + 1;  // the backup sits on a track start
    writeNtfsBootSector(disk.sector(ntfs), ntfsEnd - ntfs - 1);
    writeNtfsBootSector(disk.sector(ntfsEnd - 1), ntfsEnd - ntfs - 1);

    DiskPartitionTable table;
    search(disk, table, {kStandard, true});
    EXPECT_EQ(found(table),
              (std::vector<Found>{
                  {"Partition - 1 ( FAT32 )", fat, fat + 400'000, PartitionOrigin::MiBAligned},
                  {"Partition - 2 ( NTFS )", ntfs, ntfsEnd, PartitionOrigin::MiBAligned},
              }));
}

TEST(LostPartitionSearch, EndsWhenTwentySixPartitionsAreListed) {
    SparseDisk disk(kDiskSectors);
    for (std::uint64_t i = 1; i <= 40; ++i) {
        writeFat32BootSector(disk.sector(i * 2048), 1000);
    }
    DiskPartitionTable table;
    table.append(PartitionFileSystem::Ntfs, 1'000'000, 1'100'000, PartitionOrigin::PrimaryEntry);
    const auto outcome = search(disk, table);
    EXPECT_TRUE(outcome.tableFull);
    EXPECT_EQ(outcome.found, 25U);
    EXPECT_EQ(table.entries().back().label, "Partition - 26 ( FAT32 )");
    EXPECT_EQ(table.entries().back().startSector, 25U * 2048);
}

TEST(LostPartitionSearch, StopsBetweenReadsKeepingWhatItFound) {
    SparseDisk disk(kDiskSectors);
    writeFat32BootSector(disk.sector(2048), 1000);
    writeFat32BootSector(disk.sector(489 * 2048), 1000);
    writeFat32BootSector(disk.sector(878 * 2048), 1000);

    std::stop_source stop;
    DiskPartitionTable table;
    const auto outcome =
        searchLostPartitions(disk, {kStandard, false}, table, silentObserver(), stop.get_token(),
                             [&](const PartitionEntry&) { stop.request_stop(); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.found, 1U);
    EXPECT_EQ(table.count(), 1U);
    EXPECT_LT(disk.sectorsRead(), 10'000U) << "the search went on after the stop";
}

// Candidates within a few sectors of each other come in one read. A sector of a read that
// fails is ignored, whatever the buffer held from the read before, and does not hide its
// readable neighbour.
TEST(LostPartitionSearch, ReadsNearbyCandidatesTogetherAndIgnoresUnreadableOnes) {
    SparseDisk disk(kDiskSectors);
    writeFat32BootSector(disk.sector(64 * 63), 5000);      // the track start read before
    writeFat32BootSector(disk.sector(65 * 63), 5000);      // unreadable
    writeFat16BootSector(disk.sector(2 * 2048), 0, 7000);  // the sector after it
    disk.makeUnreadable(65 * 63);

    DiskPartitionTable table;
    const auto outcome = search(disk, table, {kStandard, true});
    EXPECT_EQ(found(table),
              (std::vector<Found>{
                  {"Partition - 1 ( FAT32 )", 4032, 9032, PartitionOrigin::TrackStart},
                  {"Partition - 2 ( FAT16 )", 4096, 11'096, PartitionOrigin::MiBAligned},
              }));
    // Every track start and every 1 MiB boundary, sectors that are both counted once.
    const std::uint64_t trackStarts = kDiskSectors / 63 + 1;
    const std::uint64_t boundaries = kDiskSectors / 2048 + 1;
    const std::uint64_t both = kDiskSectors / (63 * 2048) + 1;
    EXPECT_EQ(outcome.candidatesTested, trackStarts + boundaries - both);
    EXPECT_LT(outcome.readRequests, outcome.candidatesTested);
    EXPECT_EQ(outcome.readRequests, disk.runsRead());
    // The sector that could not be read is told, and only it.
    EXPECT_EQ(outcome.unreadable.runs(), (std::vector<SectorRun>{{65 * 63, 1}}));
}

TEST(LostPartitionSearch, ADiskThatStopsAnsweringEndsTheSearchKeepingWhatItFound) {
    SparseDisk disk(kDiskSectors);
    writeFat32BootSector(disk.sector(2048), 1000);
    writeFat32BootSector(disk.sector(878 * 2048), 1000);
    test::FaultySource source(disk);
    source.vanishAt(100 * 2048);

    DiskPartitionTable table;
    const auto outcome =
        searchLostPartitions(source, {kStandard, false}, table, silentObserver(), {});
    EXPECT_EQ(outcome.found, 1U);
    EXPECT_EQ(table.count(), 1U);
    EXPECT_TRUE(outcome.unreadable.stoppedAnsweringAt().has_value());
    EXPECT_EQ(source.requestsAfterGone(), 0U) << "the search went on asking";
}

}  // namespace
}  // namespace qvx
