// Copying a run of sectors into a saved file: in the kernel from an image's descriptor
// (copy_file_range, else sendfile) or read and written, the same bytes and the same unreadable
// sectors noted whichever road is taken, and a file saved whole or not at all.
#include "core/sector_copy.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "carving/picture_saving.h"
#include "disk/fake_device.h"
#include "disk/sector_reader.h"
#include "disk/tallied_source.h"
#include "filesystems/file_data.h"
#include "fixtures/disk_image.h"
#include "fixtures/faulty_source.h"
#include "fixtures/read_file.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSectors = 20000;
constexpr std::size_t kPieceSectors = 512;

// In front of a source read by descriptor: its bad sectors fail the reads and stop a copy where
// they begin, as an I/O error stops the kernel's copy. Counts the reads that had to be made.
class BadSectors final : public SectorSource {
  public:
    BadSectors(SectorSource& disk, std::set<std::uint64_t> bad) : disk_(disk), faulty_(disk) {
        for (const std::uint64_t sector : bad) {
            faulty_.unreadable(sector);
        }
        bad_ = std::move(bad);
    }

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        ++reads_;
        return faulty_.readSectors(lba, count, buffer);
    }
    std::uint64_t copySectors(std::uint64_t lba, std::uint64_t bytes,
                              const DescriptorCopy& copy) override {
        const auto bad = bad_.lower_bound(lba);
        const std::uint64_t before =
            bad == bad_.end() ? bytes : std::min(bytes, (*bad - lba) * kSectorSize);
        return before == 0 ? 0 : disk_.copySectors(lba, before, copy);
    }
    std::uint64_t sectorCount() const override { return disk_.sectorCount(); }

    int reads() const { return reads_; }

  private:
    SectorSource& disk_;
    test::FaultySource faulty_;
    std::set<std::uint64_t> bad_;
    int reads_ = 0;
};

struct Image {
    Image() : path(test::writeImage(dir / "card.img", test::patternedDisk(kSectors))) {}

    // The disk's bytes from sector `first`, with the `bad` sectors as zeros.
    static std::string expected(std::uint64_t first, std::size_t length,
                                const std::set<std::uint64_t>& bad) {
        const auto disk = test::patternedDisk(kSectors);
        std::string bytes(reinterpret_cast<const char*>(disk.data()) + first * kSectorSize, length);
        for (const std::uint64_t sector : bad) {
            bytes.replace((sector - first) * kSectorSize, kSectorSize, kSectorSize, '\0');
        }
        return bytes;
    }

    test::TempDir dir;
    fs::path path;
    const ReaderContext context{PlatformFlag::N};
    const SectorReader reader{context};
    DeviceSectorSource source{reader, path.string(), kSectors};
};

TEST(SectorCopy, EveryRoadSavesTheSameBytesAndNotesTheSameUnreadableSectors) {
    // Longer than two pieces the kernel is asked for, not a whole number of sectors; bad
    // sectors in a piece the kernel copies, where the kernel would go on after reading the
    // first one, and in the next piece.
    constexpr std::uint64_t kFirst = 3;
    constexpr std::size_t kLength = 18000 * kSectorSize + 77;
    constexpr std::uint64_t kRunSectors = 18001;
    const std::set<std::uint64_t> noneBad;
    const std::set<std::uint64_t> someBad = {kFirst + 10, kFirst + 10 + kPieceSectors,
                                             kFirst + 9000};
    struct Case {
        CopyRoad road;
        const std::set<std::uint64_t>& bad;
        bool readsNeeded;
    };
    const Case cases[] = {
        {CopyRoad::CopyFileRange, noneBad, false}, {CopyRoad::Sendfile, noneBad, false},
        {CopyRoad::ReadWrite, noneBad, true},      {CopyRoad::CopyFileRange, someBad, true},
        {CopyRoad::Sendfile, someBad, true},       {CopyRoad::ReadWrite, someBad, true},
    };
    Image image;
    const auto held = image.source.hold();
    ASSERT_NE(held, nullptr);
    std::vector<std::byte> buffer(kPieceSectors * kSectorSize);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "road " << static_cast<int>(c.road) << ", "
                                        << c.bad.size() << " bad sectors");
        auto folder = OutputFolder::open(image.dir / "out");
        ASSERT_TRUE(folder);
        folder->setCopyRoad(c.road);
        BadSectors bad(image.source, c.bad);
        TalliedSource tallied(bad);
        UnreadableSectors unreadable;
        auto file = folder->create("VOKA00001.jpg");
        ASSERT_TRUE(file);
        ASSERT_TRUE(copySectorsToFile(tallied, kFirst, kLength, *file, buffer, unreadable));
        auto saved = file->commit();
        ASSERT_TRUE(saved);

        EXPECT_EQ(test::readFile(image.dir / "out" / saved->name),
                  image.expected(kFirst, kLength, c.bad));
        std::vector<SectorRun> badRuns;
        for (const std::uint64_t sector : c.bad) {
            badRuns.push_back({sector, 1});
        }
        EXPECT_EQ(unreadable.runs(), badRuns);
        EXPECT_EQ(unreadable.count(), c.bad.size());
        // Each sector asked for once, by the copy or by a read.
        EXPECT_EQ(tallied.sectorsAsked(), kRunSectors);
        EXPECT_EQ(tallied.sectorsRead(), kRunSectors - c.bad.size());
        EXPECT_EQ(bad.reads() != 0, c.readsNeeded);
        fs::remove_all(image.dir / "out");
    }
}

// A recovered file's plan (runs out of order, a sparse run, a bad sector, a last sector in
// part) saved straight into its file: the same bytes, unreadable sectors and progress as the
// plan's copy to a writer.
TEST(SectorCopy, APlannedFileIntoItsFileMatchesThePlansCopyToAWriter) {
    const FileDataPlan plan{
        .size = 700 * kSectorSize + 5,
        .extents = {{900, 300, false}, {0, 8, true}, {20, 380, false}, {1300, 50, false}},
        .inlineBytes = {},
        .gathered = false};
    Image image;
    const auto held = image.source.hold();
    BadSectors bad(image.source, {1000});
    std::string expected;
    FileCopyReport expectedReport;
    ASSERT_TRUE(copyFileData(
        bad, plan,
        [&](ByteSpan bytes) {
            expected.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return success();
        },
        {}, expectedReport, 64 * kSectorSize));
    ASSERT_EQ(expected.size(), plan.size);

    for (const CopyRoad road : {CopyRoad::CopyFileRange, CopyRoad::ReadWrite}) {
        auto folder = OutputFolder::open(image.dir / "out");
        ASSERT_TRUE(folder);
        folder->setCopyRoad(road);
        auto file = folder->create("file.bin");
        ASSERT_TRUE(file);
        FileCopyReport report;
        std::uint64_t heard = 0;
        ASSERT_TRUE(copyFileDataInto(
            bad, plan, *file, [&](std::uint64_t bytes) { heard += bytes; }, {}, report,
            64 * kSectorSize));
        auto saved = file->commit();
        ASSERT_TRUE(saved);
        EXPECT_EQ(test::readFile(image.dir / "out" / saved->name), expected);
        EXPECT_EQ(report.bytes, plan.size);
        EXPECT_EQ(heard, plan.size);
        EXPECT_EQ(report.unreadable.runs(), expectedReport.unreadable.runs());
        fs::remove_all(image.dir / "out");
    }
}

// A copy the destination cannot take whole (a file-size limit stands for a full disk) fails the
// picture, kernel copy or not, and leaves nothing under its name. In a child, so that the limit
// and its signal stay there.
TEST(SectorCopy, APictureThatDoesNotFitIsNotSavedCutShort) {
    Image image;
    for (const CopyRoad road : {CopyRoad::CopyFileRange, CopyRoad::Sendfile, CopyRoad::ReadWrite}) {
        const fs::path out = image.dir / "out";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            auto folder = OutputFolder::open(out);
            if (!folder) {
                ::_exit(2);
            }
            folder->setCopyRoad(road);
            const auto held = image.source.hold();
            FinishedPicture picture;
            picture.name = "VOKA00001.jpg";
            picture.firstSector = 1;
            const auto saved = savePicture(*folder, picture, 300 * kSectorSize, &image.source);
            ::_exit(saved ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << static_cast<int>(road);
        EXPECT_TRUE(fs::is_empty(out)) << static_cast<int>(road);
        fs::remove_all(out);
    }
}

}  // namespace
}  // namespace qvx
