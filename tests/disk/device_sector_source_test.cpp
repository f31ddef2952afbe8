// The source a search reads through: one descriptor for every read while a search holds it,
// an open and a close per read outside a hold.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "disk/fake_device.h"
#include "disk/sector_reader.h"
#include "fixtures/disk_image.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

using test::sectorPattern;

// Copies one sector out so it can be compared whole with the expected pattern.
std::vector<std::byte> sectorOf(const std::vector<std::byte>& buffer, std::size_t index) {
    const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(index * kSectorSize);
    return {begin, begin + kSectorSize};
}

// Builds a patterned fake disk with an unreadable set, an opener over it, a ReaderContext with
// PlatformFlag::N, a reader and a source, each member from the ones declared above it. The notice
// lambda captures this and records each reported run's first sector, so a FakeSource must stay
// where it was built.
struct FakeSource {
    explicit FakeSource(std::uint64_t sectors, std::set<std::uint64_t> unreadable = {}) {
        disk.bytes = test::patternedDisk(sectors);
        disk.unreadable = std::move(unreadable);
        context.unreadablePartitionTableNotice.set(
            [this](const UnreadableRun& run) { noticedRuns.push_back(run.lba); });
    }
    test::FakeDisk disk;
    test::FakeOpener opener{disk};
    ReaderContext context{PlatformFlag::N, opener};
    SectorReader reader{context};
    DeviceSectorSource source{reader, "/dev/sdz", disk.bytes.size() / kSectorSize};
    std::vector<std::uint64_t> noticedRuns;
};

TEST(DeviceSectorSource, WhileHeldEveryReadGoesToTheHeldDescriptor) {
    FakeSource fake(64);
    std::vector<std::byte> buffer(4 * kSectorSize);
    {
        // hold() opens the device once and returns a shared handle; reads made while it lives use
        // that descriptor.
        const auto held = fake.source.hold();
        ASSERT_NE(held, nullptr);
        // Checking the last sector, lba + 3, shows the read began at the sector asked for.
        for (std::uint64_t lba : {0, 17, 60}) {
            EXPECT_EQ(fake.source.readSectors(lba, 4, buffer), 1);
            EXPECT_EQ(sectorOf(buffer, 3), sectorPattern(lba + 3)) << lba;
        }
        EXPECT_EQ(fake.disk.openedPaths.size(), 1U) << "the hold's open only";
        EXPECT_EQ(fake.disk.closes, 0);
        // Three requests for three reads: each run went to the device as one request.
        EXPECT_EQ(fake.disk.requests, 3);
    }
    EXPECT_EQ(fake.disk.closes, 1) << "the last hold closes the descriptor";

    // Outside a hold a read opens and closes the device on its own again.
    EXPECT_EQ(fake.source.readSectors(5, 1, buffer), 1);
    EXPECT_EQ(fake.disk.openedPaths.size(), 2U);
    EXPECT_EQ(fake.disk.closes, 2);
}

TEST(DeviceSectorSource, OverlappingHoldsShareOneDescriptor) {
    FakeSource fake(8);
    auto first = fake.source.hold();
    auto second = fake.source.hold();
    // A second hold while the first lives returns the same handle instead of opening again.
    EXPECT_EQ(first, second);
    EXPECT_EQ(fake.disk.openedPaths.size(), 1U);
    first.reset();
    std::vector<std::byte> buffer(kSectorSize);
    EXPECT_EQ(fake.source.readSectors(2, 1, buffer), 1);
    EXPECT_EQ(fake.disk.openedPaths.size(), 1U) << "still held by the second";
    second.reset();
    EXPECT_EQ(fake.disk.closes, 1);
}

TEST(DeviceSectorSource, AHeldRunWithUnreadableSectorsIsReReadSectorBySector) {
    FakeSource fake(32, {11, 13});
    const auto held = fake.source.hold();
    std::vector<std::byte> buffer(6 * kSectorSize, std::byte{0xEE});

    // The result is 0 because two sectors failed; the good sectors are still filled and the bad
    // ones zeroed.
    EXPECT_EQ(fake.source.readSectors(10, 6, buffer), 0);

    for (std::size_t i : {0, 2, 4, 5}) {
        EXPECT_EQ(sectorOf(buffer, i), sectorPattern(10 + i)) << "sector " << 10 + i;
    }
    for (std::size_t i : {1, 3}) {
        EXPECT_EQ(sectorOf(buffer, i), std::vector<std::byte>(kSectorSize)) << 10 + i;
    }
    // The notice fires once for the run, at its start 10, not once per bad sector.
    EXPECT_EQ(fake.noticedRuns, std::vector<std::uint64_t>{10});
    // One request for the whole run, then six, one per sector, after it failed.
    EXPECT_EQ(fake.disk.requests, 1 + 6);
    EXPECT_EQ(fake.disk.openedPaths.size(), 1U);
}

TEST(DeviceSectorSource, NotesExactlyTheSectorsThatFailedWithoutReadingThemAgain) {
    for (const bool held : {false, true}) {
        FakeSource fake(32, {11, 13, 14});
        // The same checks run with and without a hold.
        const auto hold = held ? fake.source.hold() : nullptr;
        std::vector<std::byte> buffer(6 * kSectorSize);
        UnreadableSectors unreadable;

        EXPECT_EQ(fake.source.readSectorsNoting(10, 6, buffer, unreadable), 0);

        EXPECT_EQ(unreadable.count(), 3U) << held;
        // Sectors 13 and 14 touch and form one run.
        EXPECT_EQ(unreadable.runs(), (std::vector<SectorRun>{{11, 1}, {13, 2}})) << held;
        EXPECT_EQ(fake.disk.requests, 1 + 6) << "one pass sector by sector, not two";
        EXPECT_EQ(sectorOf(buffer, 2), sectorPattern(12));

        UnreadableSectors none;
        EXPECT_EQ(fake.source.readSectorsNoting(20, 4, buffer, none), 1);
        EXPECT_TRUE(none.empty());
    }

    // A source that cannot be opened at all fails every sector of the run.
    FakeSource gone(8);
    // Every open now fails, so no sector is read and the whole run, 2 to 5, is noted.
    gone.disk.openErrno = ENOENT;
    std::vector<std::byte> buffer(4 * kSectorSize);
    UnreadableSectors unreadable;
    EXPECT_EQ(gone.source.readSectorsNoting(2, 4, buffer, unreadable), 0);
    EXPECT_EQ(unreadable.runs(), (std::vector<SectorRun>{{2, 4}}));
}

TEST(DeviceSectorSource, ADeviceThatIsGoneIsNotAskedSectorBySectorAndSaysWhere) {
    FakeSource fake(64);
    // Sectors from 40 on do not answer: the run at 24 ends at 31 and reads, while the run at 36
    // reaches past 40.
    fake.disk.vanishAt = 40;
    const auto held = fake.source.hold();
    std::vector<std::byte> buffer(8 * kSectorSize, std::byte{0xEE});
    UnreadableSectors unreadable;

    EXPECT_EQ(fake.source.readSectorsNoting(24, 8, buffer, unreadable), 1);
    EXPECT_EQ(fake.source.stoppedAnsweringAt(), std::nullopt);
    EXPECT_EQ(fake.source.readSectorsNoting(36, 8, buffer, unreadable), 0);

    EXPECT_EQ(fake.disk.requests, 2) << "a gone device was asked for each sector";
    // After the second read the whole buffer is zero.
    EXPECT_EQ(buffer, std::vector<std::byte>(8 * kSectorSize)) << "not zeroed";
    EXPECT_EQ(fake.source.stoppedAnsweringAt(), 36U);
    EXPECT_EQ(unreadable.stoppedAnsweringAt(), 36U);
    EXPECT_EQ(unreadable.count(), 0U) << "sectors never asked for are not counted";
}

TEST(DeviceSectorSource, AHoldThatCannotOpenLeavesEachReadToOpenOnItsOwn) {
    FakeSource fake(8);
    fake.disk.openErrno = ENOENT;
    const auto held = fake.source.hold();
    // A hold that cannot open yields null instead of a handle, so later reads fall back to opening
    // on their own.
    EXPECT_EQ(held, nullptr);
    fake.disk.openErrno.reset();  // the device came back
    std::vector<std::byte> buffer(kSectorSize);
    EXPECT_EQ(fake.source.readSectors(3, 1, buffer), 1);
    EXPECT_EQ(buffer, sectorPattern(3));
    // One close, from that read's own open; the failed hold left nothing open.
    EXPECT_EQ(fake.disk.closes, 1);
}

TEST(DeviceSectorSource, TheLegacyRoadHoldsNothing) {
    FakeSource fake(8);
    // On PlatformFlag::F, hold() gives null and opens nothing.
    ReaderContext legacy{PlatformFlag::F, fake.opener};
    const SectorReader reader(legacy);
    DeviceSectorSource source(reader, "/dev/sdz", 8);
    EXPECT_EQ(source.hold(), nullptr);
    EXPECT_TRUE(fake.disk.openedPaths.empty());
}

TEST(DeviceSectorSource, ThreadsReadingThroughOneHoldEachGetTheirOwnSectors) {
    constexpr std::uint64_t kSectors = 4096;
    test::TempDir dir;
    const auto image = test::writeImage(dir / "shared.img", test::patternedDisk(kSectors));
    // This context names no opener, and the source reads a real image file through one held
    // descriptor.
    const ReaderContext context{PlatformFlag::N};
    const SectorReader reader(context);
    DeviceSectorSource source(reader, image.string(), kSectors);
    const auto held = source.hold();
    ASSERT_NE(held, nullptr);

    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (std::uint64_t w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            std::vector<std::byte> buffer(8 * kSectorSize);
            // Each of the four workers starts at its own sector and steps by 37, so their reads
            // interleave. A wrong last sector would show one thread's offset reaching another's
            // read through the shared descriptor.
            for (std::uint64_t lba = w; lba + 8 <= kSectors; lba += 37) {
                if (source.readSectors(lba, 8, buffer) != 1 ||
                    sectorOf(buffer, 7) != sectorPattern(lba + 7)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qvx
