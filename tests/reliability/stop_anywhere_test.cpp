// Stop anywhere: each engine step runs on a worker thread while the test asks it to stop from
// another thread at many random points of its reading (as the wizard's STOP button and the
// CLI's Ctrl-C do). Whatever the point, the step ends, and what it found before the stop is
// exactly the beginning of what it finds when left alone: nothing half-made, nothing out of
// order. `make tsan` runs this under ThreadSanitizer, the sanitizer stage under ASan/UBSan.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/carving_pictures.h"
#include "carving/signature_table.h"
#include "core/memory_sector_source.h"
#include "filesystems/fat/fat_standard_search.h"
#include "filesystems/ntfs/ntfs_standard_search.h"
#include "fixtures/disk_image.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/run_program.h"
#include "fixtures/sparse_disk.h"
#include "fixtures/temp_dir.h"
#include "partitions/lost_partition_search.h"

namespace qvx::test {
namespace {

// Stops per step; the read at which each comes is drawn at random (seeded, so a failure
// repeats) from the reads the step makes when left alone.
constexpr int kStops = 40;

// Counts the read requests a step makes, so the test can stop it after a chosen number.
class CountedSource final : public SectorSource {
  public:
    explicit CountedSource(SectorSource& inner) : inner_(inner) {}
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        ++reads_;
        return inner_.readSectors(lba, count, buffer);
    }
    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override {
        ++reads_;
        return inner_.readSectorsNoting(lba, count, buffer, unreadable);
    }
    std::uint64_t sectorCount() const override { return inner_.sectorCount(); }
    std::optional<std::uint64_t> stoppedAnsweringAt() const override {
        return inner_.stoppedAnsweringAt();
    }
    std::shared_ptr<void> hold() override { return inner_.hold(); }
    std::uint64_t reads() const { return reads_.load(); }

  private:
    SectorSource& inner_;
    std::atomic<std::uint64_t> reads_{0};
};

// Runs `step` on a worker thread and, from this thread, asks it to stop once it has made
// `reads` read requests (or not at all when it ends first).
template <typename Result>
Result runStoppedAfter(SectorSource& disk, std::uint64_t reads,
                       const std::function<Result(SectorSource&, std::stop_token)>& step) {
    CountedSource counted(disk);
    std::stop_source stop;
    std::atomic<bool> ended{false};
    std::optional<Result> result;
    std::thread worker([&] {
        result.emplace(step(counted, stop.get_token()));
        ended.store(true);
    });
    while (!ended.load() && counted.reads() < reads) {
        std::this_thread::yield();
    }
    stop.request_stop();
    worker.join();
    return std::move(*result);
}

template <typename Result>
std::uint64_t readsWhenLeftAlone(
    SectorSource& disk, const std::function<Result(SectorSource&, std::stop_token)>& step) {
    CountedSource counted(disk);
    step(counted, {});
    return counted.reads();
}

// Points to stop at: every one of the first few reads, then random ones up to the last.
std::vector<std::uint64_t> stopPoints(std::uint64_t reads, std::uint32_t seed) {
    std::vector<std::uint64_t> points;
    std::mt19937_64 random(seed);
    for (int i = 0; i < kStops; ++i) {
        points.push_back(i < 5 ? static_cast<std::uint64_t>(i)
                               : std::uniform_int_distribution<std::uint64_t>(0, reads)(random));
    }
    return points;
}

template <typename Item>
void expectBeginningOf(const std::vector<Item>& stopped, const std::vector<Item>& whole) {
    ASSERT_LE(stopped.size(), whole.size());
    for (std::size_t i = 0; i < stopped.size(); ++i) {
        EXPECT_EQ(stopped[i], whole[i]) << "item " << i;
    }
}

// ---- The picture search: both passes, with the program's own tables ----

struct Picture {
    std::string name;
    std::uint64_t firstSector;
    std::vector<std::byte> bytes;
    std::optional<std::size_t> length;
    bool complete;
    bool operator==(const Picture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Picture& picture) {
    return out << picture.name << " at " << picture.firstSector;
}

struct PictureSearch {
    std::vector<Picture> pictures;
    std::uint64_t found = 0;
    bool stopped = false;
};

class KeepingSink final : public PictureSink {
  public:
    void AddThumbnail(FinishedPicture picture) override {
        pictures.push_back({picture.name, picture.firstSector, std::move(picture.bytes),
                            picture.length, picture.complete});
    }
    std::vector<Picture> pictures;
};

SignatureTable programTable(std::string_view file) {
    SignatureTable table;
    EXPECT_TRUE(loadSignatureTable(std::filesystem::path(QVX_SOURCE_DIR) / "data" / file, table));
    return table;
}

// Pictures of several kinds across many windows, some on window boundaries.
std::vector<std::byte> picturesDisk() {
    constexpr std::uint64_t kSectors = 12 * kCarvingWindowSectors;
    std::vector<std::byte> disk(kSectors * kSectorSize, std::byte{0});
    const std::vector<std::pair<std::uint64_t, Bytes>> placed{
        {10, cameraJpeg(1000, 60'000, 1)},  {1023, pngPicture(Bytes(9000, 0x42))},
        {2048, bmpPicture(64, 48)},         {3000, jfifJpeg(200'000, 2)},
        {5119, cameraJpeg(600, 30'000, 3)}, {7000, pngPicture(Bytes(70'000, 0x17))},
        {9215, jfifJpeg(5000, 4)},          {11'000, bmpPicture(200, 100)},
    };
    for (const auto& [sector, bytes] : placed) {
        std::memcpy(disk.data() + sector * kSectorSize, bytes.data(), bytes.size());
    }
    return disk;
}

TEST(StopAnywhere, PictureSearchKeepsTheBeginningOfWhatItFindsAlone) {
    const SignatureTable general = programTable(kGeneralTableFile);
    const SignatureTable thorough = programTable(kThoroughTableFile);
    MemorySectorSource disk(picturesDisk());
    const std::function<PictureSearch(SectorSource&, std::stop_token)> search =
        [&](SectorSource& source, std::stop_token stop) {
            KeepingSink sink;
            const SearchResult result =
                runPictureSearch(source, {0, source.sectorCount()}, general, &thorough, sink,
                                 silentObserver(), std::move(stop));
            return PictureSearch{std::move(sink.pictures),
                                 result.general.found + result.thorough.found, result.stopped()};
        };
    const PictureSearch whole = search(disk, {});
    ASSERT_GE(whole.pictures.size(), 8U);
    const std::uint64_t reads = readsWhenLeftAlone(disk, search);

    int stoppedRuns = 0;
    for (const std::uint64_t point : stopPoints(reads, 1)) {
        SCOPED_TRACE(point);
        const PictureSearch stopped = runStoppedAfter(disk, point, search);
        EXPECT_EQ(stopped.found, stopped.pictures.size());
        expectBeginningOf(stopped.pictures, whole.pictures);
        if (!stopped.stopped) {
            EXPECT_EQ(stopped.pictures, whole.pictures);
        }
        stoppedRuns += stopped.stopped ? 1 : 0;
    }
    EXPECT_GT(stoppedRuns, 0) << "no stop came before the end";
}

// ---- The lost-partition search ----

using Partition = std::tuple<std::string, std::uint64_t, std::uint64_t>;

struct PartitionSearch {
    std::vector<Partition> added;
    std::vector<Partition> reported;
    bool stopped = false;
};

TEST(StopAnywhere, PartitionSearchKeepsTheBeginningOfWhatItFindsAlone) {
    constexpr std::uint64_t kSectors = 4'000'000;
    SparseDisk disk(kSectors);
    // Partitions on 1 MiB boundaries, standard and deep candidates between them.
    for (std::uint64_t i = 1; i <= 12; ++i) {
        writeFat32BootSector(disk.sector(i * 73 * 2048), 40'000);
        writeNtfsBootSector(disk.sector(i * 73 * 2048 + 30 * 2048), 20'000);
    }
    const std::function<PartitionSearch(SectorSource&, std::stop_token)> search =
        [](SectorSource& source, std::stop_token stop) {
            DiskPartitionTable table;
            PartitionSearch result;
            const auto outcome = searchLostPartitions(
                source, {{kSectors / 16065, 255, 63}, true}, table, silentObserver(),
                std::move(stop), [&](const PartitionEntry& entry) {
                    result.reported.emplace_back(entry.label, entry.startSector, entry.endSector);
                });
            for (const PartitionEntry& entry : table.entries()) {
                result.added.emplace_back(entry.label, entry.startSector, entry.endSector);
            }
            result.stopped = outcome.stopped;
            return result;
        };
    const PartitionSearch whole = search(disk, {});
    ASSERT_EQ(whole.added.size(), 24U);
    const std::uint64_t reads = readsWhenLeftAlone(disk, search);

    int stoppedPartway = 0;
    for (const std::uint64_t point : stopPoints(reads, 2)) {
        SCOPED_TRACE(point);
        const PartitionSearch stopped = runStoppedAfter(disk, point, search);
        // What was shown is what was listed, each whole.
        EXPECT_EQ(stopped.reported, stopped.added);
        expectBeginningOf(stopped.added, whole.added);
        if (!stopped.stopped) {
            EXPECT_EQ(stopped.added, whole.added);
        }
        stoppedPartway += stopped.stopped && !stopped.added.empty() ? 1 : 0;
    }
    EXPECT_GT(stoppedPartway, 0) << "no stop came between the first partition and the end";
}

// ---- The file-system searches ----

using File = std::tuple<std::string, std::uint64_t, std::uint64_t, bool>;  // name, size, self

std::multiset<File> filesOf(const FileSystemSearch& search) {
    std::multiset<File> files;
    for (const TreeNode& node : search.tree.nodes()) {
        for (const FoundEntry& file : node.files) {
            files.emplace(file.name, file.size, file.self, file.deleted);
        }
    }
    return files;
}

struct FilesFound {
    std::multiset<File> files;
    bool stopped = false;
    bool failed = false;
};

FilesFound filesFound(const Result<FileSystemSearch>& search) {
    if (!search) {
        return {{}, false, true};
    }
    return {filesOf(*search), search->outcome.stopped, false};
}

// Every file a stopped search lists is one the whole search lists, as it lists it.
void expectStopsKeepPartOfTheWhole(
    SectorSource& disk, const std::function<FilesFound(SectorSource&, std::stop_token)>& search,
    std::uint32_t seed) {
    const FilesFound whole = search(disk, {});
    ASSERT_FALSE(whole.failed);
    ASSERT_GE(whole.files.size(), 10U);
    const std::uint64_t reads = readsWhenLeftAlone(disk, search);
    int stoppedWithFiles = 0;
    for (const std::uint64_t point : stopPoints(reads, seed)) {
        SCOPED_TRACE(point);
        const FilesFound stopped = runStoppedAfter(disk, point, search);
        if (stopped.failed) {
            continue;  // stopped before the volume was validated: nothing to keep
        }
        for (const File& file : stopped.files) {
            EXPECT_GE(whole.files.count(file), stopped.files.count(file)) << std::get<0>(file);
        }
        if (!stopped.stopped) {
            EXPECT_EQ(stopped.files, whole.files);
        }
        stoppedWithFiles += stopped.stopped && !stopped.files.empty() ? 1 : 0;
    }
    EXPECT_GT(stoppedWithFiles, 0) << "no stop came between the first file and the end";
}

TEST(StopAnywhere, FatSearchKeepsPartOfWhatItFindsAlone) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    TempDir dir;
    constexpr std::uint64_t kSectors = 65'536;
    const auto image = makeImage(dir / "fat.img", kSectors * kSectorSize);
    ASSERT_TRUE(formatFat(image, 0, kSectors, 16));
    ASSERT_EQ(runProgram({"mmd", "-i", image.string(), "::/photos", "::/photos/2026"}).exitCode, 0);
    for (int i = 0; i < 24; ++i) {
        const auto file = dir / ("file" + std::to_string(i) + ".bin");
        std::ofstream(file, std::ios::binary) << std::string(700 * (i + 1), char('a' + i % 26));
        const char* folder = i % 3 == 0 ? "::/" : i % 3 == 1 ? "::/photos/" : "::/photos/2026/";
        ASSERT_EQ(runProgram({"mcopy", "-i", image.string(), file.string(), folder}).exitCode, 0);
    }
    ImageSource disk(image);
    expectStopsKeepPartOfTheWhole(
        disk,
        [](SectorSource& source, std::stop_token stop) {
            return filesFound(fat::standardFatSearch(source,
                                                     {PartitionFileSystem::Fat16, 0, kSectors},
                                                     silentObserver(), std::move(stop)));
        },
        3);
}

TEST(StopAnywhere, NtfsSearchKeepsPartOfWhatItFindsAlone) {
    QVX_SKIP_UNLESS_TOOL("mkntfs")
    QVX_SKIP_UNLESS_NTFS_WRITER()
    NtfsTestVolume volume(std::uint64_t{32} << 20);
    ASSERT_TRUE(volume.ready());
    // Enough records that the MFT scan reads it in many requests.
    std::vector<std::string> lines{line({"mkdir", "/Photos"})};
    for (int i = 0; i < 16; ++i) {
        const std::string name = "file" + std::to_string(i) + ".bin";
        lines.push_back(line({"write", (i % 2 == 0 ? "/" : "/Photos/") + name,
                              volume.host(name, noiseBytes(3000 + std::size_t(i), 7 + i))}));
    }
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(line({"create", "/Photos/picture " + std::to_string(i)}));
    }
    ASSERT_TRUE(volume.write(lines));
    ImageSource disk(volume.image());
    const std::uint64_t sectors = disk.sectorCount();
    expectStopsKeepPartOfTheWhole(
        disk,
        [sectors](SectorSource& source, std::stop_token stop) {
            return filesFound(
                ntfs::standardNtfsSearch(source, 0, sectors, silentObserver(), std::move(stop)));
        },
        4);
}

}  // namespace
}  // namespace qvx::test
