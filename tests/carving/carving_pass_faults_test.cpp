// The picture search on media that fail: bad sectors, short reads, a stalled read with a stop
// during it, and a card pulled out mid-search.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving_fixtures.h"
#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"

namespace qvx {
namespace {

using test::FaultySource;
using test::markedDisk;
using test::RecordingSink;

constexpr std::uint64_t kDiskSectors = 6000;

SignatureTable oneEntryTable(std::string_view extension, std::string_view hex) {
    SignatureTable table;
    appendSignatureRecords(
        fmt::format("Extension:{}\nMax:10000000\nSignature:{}\nRemark:test entry\n", extension,
                    hex),
        table);
    return table;
}

const SignatureTable kGeneral = oneEntryTable(".a", "AA");
const SignatureTable kThorough = oneEntryTable(".b", "BB");

// Pictures of both passes, on both sides of the window boundaries and of the bad stretches;
// the one at 1500 lies on a bad sector.
std::vector<std::byte> sampleDisk() {
    const std::vector<std::uint8_t> a{0xAA};
    const std::vector<std::uint8_t> b{0xBB};
    return markedDisk(
        kDiskSectors,
        {{100, a}, {1020, b}, {1500, a}, {2500, a}, {3070, b}, {4000, b}, {5000, a}, {5990, a}});
}

struct Search {
    SearchResult result;
    std::vector<FinishedPicture> pictures;
};

// Records the pictures and lets another thread wait for the first of them.
class AwaitedSink final : public PictureSink {
  public:
    void AddThumbnail(FinishedPicture picture) override {
        {
            const std::lock_guard lock(mutex_);
            pictures.push_back(std::move(picture));
        }
        changed_.notify_all();
    }
    void waitForFirst() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !pictures.empty(); });
    }
    std::vector<FinishedPicture> pictures;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

template <typename Sink = RecordingSink>
Search searchBothPasses(SectorSource& source, std::stop_token stop = {}, Sink&& sink = Sink{}) {
    Search search;
    search.result = runPictureSearch(source, {0, kDiskSectors}, kGeneral, &kThorough, sink,
                                     silentObserver(), stop);
    search.pictures = std::move(sink.pictures);
    return search;
}

void expectSamePictures(const std::vector<FinishedPicture>& got,
                        const std::vector<FinishedPicture>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].itemIndex, want[i].itemIndex);
        EXPECT_EQ(got[i].firstSector, want[i].firstSector) << got[i].name;
        EXPECT_TRUE(got[i].bytes == want[i].bytes) << got[i].name << ": bytes differ";
    }
}

// A failing disk gives exactly the pictures of the same disk with its bad sectors zeroed, in
// both passes, and the search counts every bad sector once.
TEST(CarvingPassFaults, BadSectorsAreSearchedAsZerosAndTheSearchGoesOn) {
    struct Case {
        std::string what;
        std::set<std::uint64_t> bad;
    };
    std::set<std::uint64_t> everyNinetySeventh;
    for (std::uint64_t s = 3; s < kDiskSectors; s += 97) {
        everyNinetySeventh.insert(s);
    }
    std::set<std::uint64_t> acrossWindows;
    for (std::uint64_t s = 1024 - 10; s < 2048 + 600; ++s) {
        acrossWindows.insert(s);
    }
    const Case cases[] = {
        {"one bad sector inside a picture", {2501}},
        {"a bad stretch over a whole window and into the next", acrossWindows},
        {"every 97th sector", everyNinetySeventh},
        {"the last sector", {kDiskSectors - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySectorSource disk(sampleDisk());
        FaultySource faulty(disk);
        auto zeroed = sampleDisk();
        for (const std::uint64_t s : c.bad) {
            faulty.unreadable(s);
            std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(s * kSectorSize), kSectorSize,
                        std::byte{0});
        }
        MemorySectorSource zeroedDisk(zeroed);

        const Search failing = searchBothPasses(faulty);
        const Search expected = searchBothPasses(zeroedDisk);

        expectSamePictures(failing.pictures, expected.pictures);
        EXPECT_FALSE(failing.result.stopped());
        // The General pass reads every window; the search's tally counts each bad sector once.
        EXPECT_EQ(failing.result.general.unreadable.count(), c.bad.size());
        const UnreadableSectors& tally = failing.result.unreadable();
        EXPECT_EQ(tally.count(), c.bad.size());
        EXPECT_EQ(tally.first(), *c.bad.begin());
        EXPECT_FALSE(tally.stoppedAnsweringAt());
    }
}

// A driver that hands back less than was asked for: the pass asks again and never searches
// the bytes the short read left in its buffer.
TEST(CarvingPassFaults, ShortReadsLoseNothing) {
    MemorySectorSource disk(sampleDisk());
    FaultySource faulty(disk);
    faulty.shortReads(100);
    MemorySectorSource healthy(sampleDisk());

    const Search failing = searchBothPasses(faulty);
    expectSamePictures(failing.pictures, searchBothPasses(healthy).pictures);
    EXPECT_TRUE(failing.result.unreadable().empty());
}

// A stop that comes while a read hangs ends the search when the read returns; the pictures
// finished before stay, and the Thorough pass does not start. The windows read before the
// stalled one are examined while it hangs.
TEST(CarvingPassFaults, AStopDuringAStalledReadEndsTheSearch) {
    MemorySectorSource disk(sampleDisk());
    FaultySource faulty(disk);
    faulty.stallAt(2048, std::chrono::minutes(10));
    std::stop_source stop;
    Search search;
    AwaitedSink sink;
    std::thread searching(
        [&] { search = searchBothPasses<AwaitedSink&>(faulty, stop.get_token(), sink); });
    faulty.waitForStall();
    sink.waitForFirst();
    stop.request_stop();
    faulty.endStall();
    searching.join();

    EXPECT_TRUE(search.result.general.stopped);
    EXPECT_EQ(search.result.thorough.found, 0u);
    // The picture at 100 was finished by the one at 1500 before the stall; nothing after the
    // stalled window was searched.
    ASSERT_GE(search.pictures.size(), 1u);
    EXPECT_EQ(search.pictures[0].firstSector, 100u);
    EXPECT_EQ(search.pictures[0].bytes.size(), 1400u * kSectorSize);
    for (const auto& picture : search.pictures) {
        EXPECT_LT(picture.firstSector, 3072u) << picture.name;
    }
}

// A card pulled out mid-search: the search ends at once instead of asking for every sector
// left, says where the disk stopped answering, and keeps what it found before.
TEST(CarvingPassFaults, ADiskThatStopsAnsweringEndsTheSearch) {
    MemorySectorSource disk(sampleDisk());
    FaultySource faulty(disk);
    faulty.vanishAt(2600);

    const Search search = searchBothPasses(faulty);

    EXPECT_LE(faulty.requestsAfterGone(), 1u);
    EXPECT_EQ(search.result.unreadable().stoppedAnsweringAt(), 2048u);
    EXPECT_EQ(unreadableSummary(search.result.unreadable()),
              "The search ended early: the disk stopped answering at sector 2048.");
    // The picture at 100 ends at the next signature; the one at 1500 was open when the disk
    // went and is finished with the sectors that were read.
    ASSERT_GE(search.pictures.size(), 2u);
    EXPECT_EQ(search.pictures[0].firstSector, 100u);
    EXPECT_EQ(search.pictures[1].firstSector, 1500u);
    EXPECT_EQ(search.pictures[1].bytes.size(), (2048u - 1500u) * kSectorSize);
    for (const auto& picture : search.pictures) {
        EXPECT_LT(picture.firstSector, 2048u) << picture.name;
    }
}

}  // namespace
}  // namespace qvx
