/*
 * Tests for the carving passes, run over in-memory and scripted sector sources. `runCarvingPass`
 * and `runPictureSearch` are driven through their public entry points, and the checks look at what
 * a recording sink and observer collect: where each picture starts, its length, its name, its item
 * index and its bytes, plus the progress texts. Sources are written to throw, stop answering,
 * count their reads, record whether they are held, or lie past 2^32 sectors. Together these tests
 * fix the collection rules, the 1024-sector read windows, how a stop and unreadable sectors are
 * handled, and how the Thorough pass follows the General one.
 */
#include "carving/carving_pass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <stop_token>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "carving_fixtures.h"
#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"

namespace qvx {
namespace {

using test::markedDisk;
using test::RecordingObserver;
using test::RecordingSink;
using Marks = std::map<std::uint64_t, std::vector<std::uint8_t>>;

// One-byte marks that the table entries with the signatures "AA" and "BB" match.
const std::vector<std::uint8_t> A{0xAA};
const std::vector<std::uint8_t> B{0xBB};

// Builds one signature record as text, one "Key:value" line per field. Both MaxSize and the
// signature hex are passed through unchanged, so a test can give a MaxSize without digits or an
// empty signature.
std::string entry(std::string_view extension, std::string_view maxSize, std::string_view hex) {
    return fmt::format("Extension:{}\nMax:{}\nSignature:{}\nRemark:test entry\n", extension,
                       maxSize, hex);
}

// Parses record text into a new table. The test cases pass concatenated entries, and their order
// in the text is the order of the records.
SignatureTable tableOf(const std::string& text) {
    SignatureTable table;
    appendSignatureRecords(text, table);
    return table;
}

// One expected picture: its first sector, its length in sectors and its file name.
struct Expected {
    std::uint64_t first;
    std::uint64_t sectors;
    std::string name;
};

// Checks the pictures a pass finished: where they start, how long they are, their names, their
// item indexes in order, and that their bytes are exactly the disk's sectors.
void expectPictures(const std::vector<FinishedPicture>& got, const std::vector<Expected>& want,
                    const std::vector<std::byte>& disk, std::int32_t firstIndex,
                    const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& picture = got[i];
        EXPECT_EQ(picture.firstSector, want[i].first) << what << " #" << i;
        EXPECT_EQ(picture.bytes.size(), want[i].sectors * kSectorSize) << what << " #" << i;
        EXPECT_EQ(picture.name, want[i].name) << what << " #" << i;
        // Item indexes must run on without gaps from firstIndex, in the order the sink received
        // the pictures.
        EXPECT_EQ(picture.itemIndex, firstIndex + static_cast<std::int32_t>(i)) << what;
        const auto offset = picture.firstSector * kSectorSize;
        // Guards the memcmp below against reading past the end of the disk image.
        ASSERT_LE(offset + picture.bytes.size(), disk.size()) << what;
        EXPECT_EQ(std::memcmp(picture.bytes.data(), disk.data() + offset, picture.bytes.size()), 0)
            << what << " #" << i << ": bytes differ from the disk";
    }
}

// Each case runs one General pass from item index 0 over a disk built from its marks. It then
// compares the finished pictures and the counters in the result.
TEST(CarvingPass, CollectionRules) {
    struct Case {
        std::string what;
        std::string table;
        std::uint64_t diskSectors;
        Marks marks;
        SectorRange range;
        std::vector<Expected> pictures;
    };
    const std::string ab = entry(".a", "1000000", "AA") + entry(".b", "1000000", "BB");
    // Example: with MaxSize 1025, two sectors (1024 bytes) do not reach 1025, so the picture is
    // cut at three sectors. In the range case {1030, 2030}, the B mark at 1029 lies outside the
    // range. The A mark at 1030 opens a picture that B at 2000 closes after 970 sectors, and that
    // B picture ends at the range's end after 30 sectors.
    const Case cases[] = {
        {"a picture is cut after the first multiple of 512 that reaches MaxSize",
         entry(".a", "2048", "AA"),
         10,
         {{2, A}},
         {0, 10},
         {{2, 4, "VOKA00001.a"}}},
        {"MaxSize 1000 gives 1024 bytes",
         entry(".a", "1000", "AA"),
         10,
         {{2, A}},
         {0, 10},
         {{2, 2, "VOKA00001.a"}}},
        {"MaxSize 1024 gives 1024 bytes",
         entry(".a", "1024", "AA"),
         10,
         {{2, A}},
         {0, 10},
         {{2, 2, "VOKA00001.a"}}},
        {"MaxSize 1025 gives 1536 bytes",
         entry(".a", "1025", "AA"),
         10,
         {{2, A}},
         {0, 10},
         {{2, 3, "VOKA00001.a"}}},
        {"MaxSize without digits gives one sector",
         entry(".a", "none", "AA"),
         10,
         {{2, A}},
         {0, 10},
         {{2, 1, "VOKA00001.a"}}},
        {"the sector after a cut belongs to nothing; the next signature starts again",
         entry(".a", "1024", "AA"),
         12,
         {{0, A}, {5, A}, {7, A}},
         {0, 12},
         {{0, 2, "VOKA00001.a"}, {5, 2, "VOKA00002.a"}, {7, 2, "VOKA00003.a"}}},
        {"the next signature finishes a picture and starts the next",
         ab,
         10,
         {{1, A}, {4, B}, {6, A}},
         {0, 10},
         {{1, 3, "VOKA00001.a"}, {4, 2, "VOKA00002.b"}, {6, 4, "VOKA00003.a"}}},
        {"the picture open at the end of the source is finished with what it holds",
         ab,
         3000,
         {{2990, A}},
         {0, 3000},
         {{2990, 10, "VOKA00001.a"}}},
        {"a signature right after the start finishes the picture at 512 bytes",
         ab,
         10,
         {{3, A}, {4, A}, {8, B}},
         {0, 10},
         {{3, 1, "VOKA00001.a"}, {4, 4, "VOKA00002.a"}, {8, 2, "VOKA00003.b"}}},
        {"a signature embedded inside a picture cuts it",
         ab,
         40,
         {{0, A}, {20, B}},
         {0, 40},
         {{0, 20, "VOKA00001.a"}, {20, 20, "VOKA00002.b"}}},
        {"a picture runs across windows; the last window is cut at the range's end",
         ab,
         3000,
         {{1000, A}, {2100, B}, {2200, A}},
         {0, 2200},
         {{1000, 1100, "VOKA00001.a"}, {2100, 100, "VOKA00002.b"}}},
        {"an empty signature makes every sector from the first match on a picture",
         entry(".a", "1000000", "AA") + entry(".e", "1000000", ""),
         5,
         {{1, A}},
         {0, 5},
         {{0, 1, "VOKA00001.e"},
          {1, 1, "VOKA00002.a"},
          {2, 1, "VOKA00003.e"},
          {3, 1, "VOKA00004.e"},
          {4, 1, "VOKA00005.e"}}},
        {"a range shorter than a window examines only its own sectors",
         ab,
         2048,
         {{5, A}, {600, B}, {1500, A}},
         {0, 10},
         {{5, 5, "VOKA00001.a"}}},
        {"a range starts and ends where it says, not at window boundaries",
         ab,
         3000,
         {{1029, B}, {1030, A}, {2000, B}, {2060, A}},
         {1030, 2030},
         {{1030, 970, "VOKA00001.a"}, {2000, 30, "VOKA00002.b"}}},
        {"a picture just past the range is not found", ab, 5000, {{4069, A}}, {4000, 4001}, {}},
        {"nothing matches: nothing is found", ab, 2000, {}, {0, 2000}, {}},
        {"an empty table finds nothing", "", 2000, {{3, A}}, {0, 2000}, {}},
    };
    for (const auto& c : cases) {
        const auto disk = markedDisk(c.diskSectors, c.marks);
        MemorySectorSource source(disk);
        const auto table = tableOf(c.table);
        RecordingSink sink;
        // Every case starts at item index 0. A pass that ends on its own must report stopped as
        // false.
        const auto result =
            runCarvingPass(source, c.range, table, PassKind::General, 0, sink, silentObserver());
        expectPictures(sink.pictures, c.pictures, disk, 0, c.what);
        // found and nextItemIndex both equal the number of pictures, because indexes start at 0.
        EXPECT_EQ(result.found, c.pictures.size()) << c.what;
        EXPECT_EQ(result.nextItemIndex, static_cast<std::int32_t>(c.pictures.size())) << c.what;
        EXPECT_FALSE(result.stopped) << c.what;
    }
}

// 3000 sectors read in three requests means windows of 1024 sectors, the last one partial
// (2048..2999). This holds even with an empty table, which matches nothing.
TEST(CarvingPass, ReadsEachWindowInOneRequest) {
    MemorySectorSource source(markedDisk(3000, {}));
    RecordingSink sink;
    runCarvingPass(source, {0, 3000}, {}, PassKind::General, 0, sink, silentObserver());
    EXPECT_EQ(source.runsRead(), 3u);
}

// Throws instead of reading the second window.
class ThrowingSource final : public SectorSource {
  public:
    // Zero-fills the requested sectors for the read at LBA 0 and throws for any later LBA, that
    // is, for the second window.
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        if (lba != 0) {
            throw std::runtime_error("out of memory");
        }
        std::fill_n(buffer.begin(), std::size_t{count} * kSectorSize, std::byte{0});
        return 1;
    }
    std::uint64_t sectorCount() const override { return 3000; }
};

// The pass does not swallow the source's exception; its type reaches the caller.
TEST(CarvingPass, WhatTheSourceThrowsComesOutOfThePass) {
    ThrowingSource source;
    RecordingSink sink;
    EXPECT_THROW(
        runCarvingPass(source, {0, 3000}, {}, PassKind::General, 0, sink, silentObserver()),
        std::runtime_error);
}

// General names use the prefix VOKA and Thorough names MEXU. The number is zero-padded to five
// digits, and a wider number such as 100000 keeps all its digits.
TEST(CarvingPass, NamesArePaddedToFiveDigits) {
    const std::pair<std::int64_t, std::string_view> cases[] = {
        {1, "00001"},    {7, "00007"},     {42, "00042"},      {123, "00123"},
        {1234, "01234"}, {12345, "12345"}, {100000, "100000"},
    };
    for (const auto& [number, digits] : cases) {
        EXPECT_EQ(pictureName(PassKind::General, number, ".jpg"),
                  fmt::format("VOKA{}.jpg", digits));
        EXPECT_EQ(pictureName(PassKind::Thorough, number, "x"), fmt::format("MEXU{}x", digits));
    }
}

// The range 1000..3000 spans two windows, 1000..2023 and 2024..2999. The first progress value is
// 1024 of 2000 sectors, 51.2 %, which shows as 51. The counts, the label at the range start and
// the mode label come before any window is examined.
TEST(CarvingPass, ReportsTextsAndProgress) {
    MemorySectorSource source(markedDisk(3000, {}));
    RecordingSink sink;
    RecordingObserver observer;
    runCarvingPass(source, {1000, 3000}, {}, PassKind::General, 0, sink, observer);
    using F = TextField;
    const std::vector<std::pair<F, std::string>> texts = {
        {F::DirectoriesFound, "0"},
        {F::BootSectorsFound, "0"},
        {F::ProgressLabel, "Sectors  1000 of 3000"},
        {F::SearchModeLabel,
         "(Currently performing Search based on:  QVX General Dararevi Procedure)"},
        {F::ProgressLabel, "Sectors  1000 of 3000"},
        {F::ProgressLabel, "Sectors  2024 of 3000"},
    };
    EXPECT_EQ(observer.texts, texts);
    // The share of the range 1000..3000 examined, not the sector's share of the disk.
    const std::vector<std::pair<int, std::string>> progress = {{51, "Completed "},
                                                               {100, "Completed "}};
    EXPECT_EQ(observer.progress, progress);
}

// General matches A at 1, 9 and 30, and Thorough matches B at 5 and 20. Thorough names restart at
// 00001, while item indexes go on from the General pass's nextItemIndex.
TEST(CarvingPass, ThoroughItemsFollowTheGeneralOnes) {
    const auto disk = markedDisk(40, {{1, A}, {5, B}, {9, A}, {20, B}, {30, A}});
    const auto general = tableOf(entry(".a", "1000000", "AA"));
    const auto thorough = tableOf(entry(".b", "1000000", "BB"));
    struct Case {
        std::string what;
        const SignatureTable* thorough;
        std::vector<std::string> names;
        std::vector<std::int32_t> indexes;
    };
    const Case cases[] = {
        {"General only", nullptr, {"VOKA00001.a", "VOKA00002.a", "VOKA00003.a"}, {0, 1, 2}},
        {"General then Thorough",
         &thorough,
         {"VOKA00001.a", "VOKA00002.a", "VOKA00003.a", "MEXU00001.b", "MEXU00002.b"},
         {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        MemorySectorSource source(disk);
        RecordingSink sink;
        RecordingObserver observer;
        const auto result = runPictureSearch(source, {0, 40}, general, c.thorough, sink, observer);
        std::vector<std::string> names;
        std::vector<std::int32_t> indexes;
        for (const auto& p : sink.pictures) {
            names.push_back(p.name);
            indexes.push_back(p.itemIndex);
        }
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(indexes, c.indexes) << c.what;
        EXPECT_EQ(result.general.nextItemIndex, 3) << c.what;
        // The Thorough pass counts as having run only if its mode label was reported exactly once.
        const bool thoroughRan =
            std::count(observer.texts.begin(), observer.texts.end(),
                       std::pair{TextField::SearchModeLabel,
                                 std::string(searchModeText(PassKind::Thorough))}) == 1;
        EXPECT_EQ(thoroughRan, c.thorough != nullptr) << c.what;
    }

    // A General pass that finished nothing gives the first Thorough picture index 0.
    MemorySectorSource source(disk);
    RecordingSink sink;
    // An empty General table.
    runPictureSearch(source, {0, 40}, {}, &thorough, sink, silentObserver());
    ASSERT_EQ(sink.pictures.size(), 2u);
    EXPECT_EQ(sink.pictures[0].itemIndex, 0);
    EXPECT_EQ(sink.pictures[0].name, "MEXU00001.b");
}

// Requests a stop when the first picture arrives.
class StoppingSink final : public PictureSink {
  public:
    // Keeps the picture, then requests a stop on the token that the test passes to the search.
    void AddThumbnail(FinishedPicture picture) override {
        pictures.push_back(std::move(picture));
        stop.request_stop();
    }
    std::stop_source stop;
    std::vector<FinishedPicture> pictures;
};

// The pictures at 10 and 20 are both finished inside the first window, when the marks at 20 and 30
// arrive. The stop is requested at the first one, yet the window is still finished. The picture
// open at 30 is then dropped, and only that window's progress, 1024/5000 = 20 %, is reported.
TEST(CarvingPass, AStopEndsThePassWithinOneWindowAndKeepsWhatWasFound) {
    const auto disk = markedDisk(5000, {{10, A}, {20, A}, {30, A}, {1500, A}, {2500, A}});
    MemorySectorSource source(disk);
    StoppingSink sink;
    RecordingObserver observer;
    const auto result = runPictureSearch(source, {0, 5000}, tableOf(entry(".a", "1000000", "AA")),
                                         nullptr, sink, observer, sink.stop.get_token());
    EXPECT_TRUE(result.general.stopped);
    // Only the first window was examined (windows read ahead of it are not).
    const std::vector<std::pair<int, std::string>> progress = {{20, "Completed "}};
    EXPECT_EQ(observer.progress, progress);
    // The window in which the stop came is finished; the picture still open is dropped.
    expectPictures(sink.pictures, {{10, 10, "VOKA00001.a"}, {20, 10, "VOKA00002.a"}}, disk, 0,
                   "stopped");
    EXPECT_EQ(result.general.found, 2u);
}

TEST(CarvingPass, SectorsMissingFromTheLastWindowDoNotRepeatThePreviousWindow) {
    // The second window is partial (the source ends at 1500) and one of its sectors cannot be
    // read. Both positions held a signature one window earlier; neither may be found again.
    const auto disk = markedDisk(1500, {{100, A}, {600, A}});
    // The source's second argument lists the sectors it cannot read. Sector 1124 is offset 100 in
    // the second window, and that window's offset 600 would be sector 1624, past the disk's end of
    // 1500.
    MemorySectorSource source(disk, {1024 + 100});
    RecordingSink sink;
    runCarvingPass(source, {0, 1500}, tableOf(entry(".a", "1024", "AA")), PassKind::General, 0,
                   sink, silentObserver());
    expectPictures(sink.pictures, {{100, 2, "VOKA00001.a"}, {600, 2, "VOKA00002.a"}}, disk, 0,
                   "partial last window");
}

TEST(CarvingPass, TheSearchTalliesTheSectorsItCouldNotRead) {
    // Bad sectors inside a picture, at a window's edge and in the range's last window; both
    // passes meet the same ones, and the search counts each once.
    const auto disk = markedDisk(3000, {{10, A}, {2000, A}});
    // Unreadable sectors: 12 and 13 fall inside the picture at 10, 1023 and 1024 straddle the
    // first window's edge, and 2999 is in the range's last window.
    MemorySectorSource source(disk, {12, 13, 1023, 1024, 2999});
    RecordingSink sink;
    const auto table = tableOf(entry(".a", "10000000", "AA"));
    // The same table serves both passes, so the Thorough pass meets the same bad sectors.
    const auto result = runPictureSearch(source, {0, 3000}, table, &table, sink, silentObserver());

    EXPECT_EQ(result.general.unreadable.count(), 5U);
    // Adjacent bad sectors are merged into runs of (first sector, length).
    EXPECT_EQ(result.general.unreadable.runs(),
              (std::vector<SectorRun>{{12, 2}, {1023, 2}, {2999, 1}}));
    EXPECT_EQ(result.unreadable().count(), 5U);
    EXPECT_EQ(result.unreadable().first(), 12U);
    // The pictures go on through what could not be read; those sectors are zeros in them.
    ASSERT_GE(sink.pictures.size(), 2U);
    // The picture at 10 runs up to the mark at 2000, 1990 sectors. Its byte offset 2 * 512 is
    // sector 12, one of the unreadable ones.
    EXPECT_EQ(sink.pictures[0].bytes.size(), 1990 * kSectorSize);
    EXPECT_EQ(sink.pictures[0].bytes[2 * kSectorSize], std::byte{0});

    // A fresh source without bad sectors; the sink is reused, since only the tally is checked
    // here.
    MemorySectorSource sound(disk);
    EXPECT_TRUE(runPictureSearch(sound, {0, 3000}, table, nullptr, sink, silentObserver())
                    .unreadable()
                    .empty());
}

TEST(CarvingPass, ADiskThatStopsAnsweringEndsTheSearchThere) {
    const auto disk = markedDisk(5000, {{10, A}, {2500, A}});
    MemorySectorSource memory(disk);
    test::FaultySource source(memory);
    // The disk stops answering at sector 1500, inside the second window (1024..2047).
    source.vanishAt(1500);
    RecordingSink sink;
    const auto table = tableOf(entry(".a", "10000000", "AA"));
    const auto result = runPictureSearch(source, {0, 5000}, table, &table, sink, silentObserver());

    // The tally records the start of the window whose read failed, 1024, not the sector where the
    // disk vanished.
    EXPECT_EQ(result.unreadable().stoppedAnsweringAt(), 1024U);
    EXPECT_EQ(source.requestsAfterGone(), 0U) << "the search went on asking";
    EXPECT_FALSE(result.stopped());
    // The Thorough result keeps its starting index 0, which the assertion reads as the pass never
    // having run.
    EXPECT_EQ(result.thorough.nextItemIndex, 0) << "the Thorough pass ran on a gone disk";
    // The picture found before is kept, with the sectors that were read.
    ASSERT_EQ(sink.pictures.size(), 1U);
    EXPECT_EQ(sink.pictures[0].firstSector, 10U);
    // The picture at 10 keeps the sectors read before the failure, 1024 - 10 = 1014.
    EXPECT_EQ(sink.pictures[0].bytes.size(), (1024 - 10) * kSectorSize);
}

// Records whether the source was held at each read and how often it was taken.
class HeldSource final : public SectorSource {
  public:
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        // Counts only the reads made while at least one hold is alive.
        readsWhileHeld += held > 0 ? 1 : 0;
        ++reads;
        return memory.readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return memory.sectorCount(); }
    // The returned handle does not own the source: its deleter only decrements held, so the source
    // stays usable once the handle is released.
    std::shared_ptr<void> hold() override {
        ++held;
        ++holds;
        return {this, [](HeldSource* source) { --source->held; }};
    }

    // A 3000-sector disk with one A mark at sector 5.
    MemorySectorSource memory{markedDisk(3000, {{5, A}})};
    int held = 0;
    int holds = 0;
    int reads = 0;
    int readsWhileHeld = 0;
};

TEST(CarvingPass, TheSearchHoldsItsSourceFromItsFirstReadToItsLast) {
    HeldSource source;
    RecordingSink sink;
    const auto table = tableOf(entry(".a", "1000000", "AA"));
    runPictureSearch(source, {0, 3000}, table, &table, sink, silentObserver());
    // Three windows for the General pass; the Thorough pass's table matches only where the
    // General pass's picture starts, which it does not find again: it reads nothing.
    EXPECT_EQ(source.reads, 3);
    // Every read happened under a hold, only one hold was taken for both passes, and it was
    // released by the time the search returned.
    EXPECT_EQ(source.readsWhileHeld, source.reads);
    EXPECT_EQ(source.holds, 1);
    EXPECT_EQ(source.held, 0) << "still held after the search";
}

TEST(CarvingPass, OneReadOfTheDiskServesBothPasses) {
    // The Thorough pass reads only the windows where its table matches and those its pictures
    // run through, and finds what it would find reading every window.
    const auto general = tableOf(entry(".a", "1000000", "AA"));
    // MaxSize 600000 rounds up to 1172 sectors, and this table also matches A, so the A at 3500
    // ends the B picture that starts at 3000.
    const auto thorough = tableOf(entry(".b", "600000", "BB") + entry(".a", "1000000", "AA"));
    // Windows are 1024 sectors: 3000 lies in window 2, 3500 in window 3, 9000 + 1172 = 10172 spans
    // windows 8 and 9, and 11990 lies in window 11.
    const auto disk = markedDisk(12000, {{10, A}, {3000, B}, {3500, A}, {9000, B}, {11990, B}});
    MemorySectorSource source(disk);
    RecordingSink together;
    const auto result =
        runPictureSearch(source, {0, 12000}, general, &thorough, together, silentObserver());
    // 12 windows once; then 2 and 3 (the picture at 3000 runs to 3500), 8 and 9 (the one at
    // 9000 runs 1172 sectors), 11. Not window 0: its match is where the General pass's picture
    // starts, which the Thorough pass does not find again.
    EXPECT_EQ(source.runsRead(), 12u + 5u);

    MemorySectorSource again(disk);
    RecordingSink apart;
    // Reference run: the two passes run on their own, with Thorough starting at General's
    // nextItemIndex and given General's pictures, so it does not find them again.
    const auto first =
        runCarvingPass(again, {0, 12000}, general, PassKind::General, 0, apart, silentObserver());
    runCarvingPass(again, {0, 12000}, thorough, PassKind::Thorough, first.nextItemIndex, apart,
                   silentObserver(), {}, &first.pictures);
    ASSERT_EQ(together.pictures.size(), apart.pictures.size());
    for (std::size_t i = 0; i < apart.pictures.size(); ++i) {
        EXPECT_EQ(together.pictures[i].name, apart.pictures[i].name);
        EXPECT_EQ(together.pictures[i].firstSector, apart.pictures[i].firstSector);
        EXPECT_EQ(together.pictures[i].bytes, apart.pictures[i].bytes);
    }
    // Thorough finds the B pictures at 3000, 9000 and 11990.
    EXPECT_EQ(result.thorough.found, 3u);
}

// A source of 2^33 sectors that makes its sectors up: zeros, with a signature at two places.
class FarSource final : public SectorSource {
  public:
    // Both signature sectors lie above 2^32, four sectors apart.
    static constexpr std::uint64_t kFirst = (std::uint64_t{1} << 32) + 5;
    static constexpr std::uint64_t kSecond = kFirst + 4;
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        // Zero-fills the request, then writes 0xAA as the first byte of each signature sector that
        // falls inside [lba, lba + count).
        std::fill_n(buffer.begin(), std::size_t{count} * kSectorSize, std::byte{0});
        for (const auto sector : {kFirst, kSecond}) {
            if (sector >= lba && sector < lba + count) {
                buffer[(sector - lba) * kSectorSize] = std::byte{0xAA};
            }
        }
        return 1;
    }
    std::uint64_t sectorCount() const override { return std::uint64_t{1} << 33; }
};

TEST(CarvingPass, SectorNumbersAre64Bit) {
    FarSource source;
    RecordingSink sink;
    RecordingObserver observer;
    // A range of 20 sectors starting at 2^32, which does not fit in 32 bits.
    const std::uint64_t start = std::uint64_t{1} << 32;
    runCarvingPass(source, {start, start + 20}, tableOf(entry(".a", "1000000", "AA")),
                   PassKind::General, 0, sink, observer);
    ASSERT_EQ(sink.pictures.size(), 2u);
    EXPECT_EQ(sink.pictures[0].firstSector, FarSource::kFirst);
    EXPECT_EQ(sink.pictures[1].firstSector, FarSource::kSecond);
    // The first picture runs from kFirst to the next signature at kSecond, 4 sectors.
    EXPECT_EQ(sink.pictures[0].bytes.size(), 4u * kSectorSize);
    // Text 2 is the progress label at the range start; both numbers need 64 bits.
    EXPECT_EQ(observer.texts[2].second, "Sectors  4294967296 of 4294967316");
}

}  // namespace
}  // namespace qvx
