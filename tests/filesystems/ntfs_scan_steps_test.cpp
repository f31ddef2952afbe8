// How the NTFS Standard Search reads: the boot sector's copy and the MFT's mirror stand in for
// damaged originals, the MFT is read in large requests, a stop keeps what was found.
#include <set>
#include <stop_token>

#include <gtest/gtest.h>

#include "filesystems/fat/fat_texts.h"
#include "filesystems/ntfs/mft_scan.h"
#include "filesystems/ntfs/ntfs_validation.h"
#include "fixtures/run_program.h"
#include "ntfs_test_volume.h"

namespace qvx::test {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// Counts the requests that reach the image.
class CountingSource final : public SectorSource {
  public:
    explicit CountingSource(SectorSource& inner) : inner_(inner) {}
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        ++requests;
        return inner_.readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return inner_.sectorCount(); }
    std::size_t requests = 0;

  private:
    SectorSource& inner_;
};

// Keeps the texts; asks for a stop when the record counter first moves.
class RecordingObserver final : public EngineObserver {
  public:
    void onText(TextField field, std::string_view text) override {
        texts.emplace_back(field, std::string(text));
        if (field == TextField::DirectoriesFound && text != "0" && stopAfterFirstRead) {
            stop.request_stop();
        }
    }
    void onProgress(int percent, std::string_view barText) override {
        percents.push_back(percent);
        barTexts.emplace_back(barText);
    }
    std::vector<std::pair<TextField, std::string>> texts;
    std::vector<int> percents;
    std::vector<std::string> barTexts;
    bool stopAfterFirstRead = false;
    std::stop_source stop;
};

// A volume whose MFT holds `files` files in one folder, so it runs past one read.
class ManyFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkntfs");
        QVX_SKIP_UNLESS_NTFS_WRITER();
        ASSERT_TRUE(volume.ready());
        std::vector<std::string> lines = {line({"mkdir", "/Many"})};
        for (int i = 0; i < kFiles; ++i) {
            lines.push_back(line({"create", "/Many/f" + std::to_string(i)}));
        }
        ASSERT_TRUE(volume.write(lines));
    }
    static constexpr int kFiles = 1500;
    NtfsTestVolume volume{48 * kMiB};
};

TEST_F(ManyFiles, TheMftIsReadInLargeRequests) {
    ImageSource image(volume.image());
    CountingSource source(image);
    UnreadableSectors unreadable;
    const auto parameters = ntfs::validateNtfs(source, 0, source.sectorCount(), unreadable);
    ASSERT_TRUE(parameters.ok());
    source.requests = 0;
    RecordingObserver observer;
    const auto scan = ntfs::scanMft(source, *parameters, observer, {});
    ASSERT_TRUE(scan.ok());
    EXPECT_GE(scan->recordsRead, std::uint64_t{kFiles});
    EXPECT_EQ(scan->files.size() >= kFiles, true);
    // Two 1 MiB windows and the reads that find record 0: not one request per record.
    EXPECT_LE(source.requests, 12u);
    EXPECT_EQ(observer.percents.back(), 100);
    EXPECT_EQ(observer.barTexts.back(), fat::kCompleted);
    const auto last = std::find_if(observer.texts.rbegin(), observer.texts.rend(),
                                   [](auto& t) { return t.first == TextField::ProgressLabel; });
    ASSERT_NE(last, observer.texts.rend());
    EXPECT_EQ(last->second.rfind("Sectors  ", 0), 0u);
}

TEST_F(ManyFiles, AStopKeepsWhatWasFound) {
    ImageSource source(volume.image());
    UnreadableSectors unreadable;
    const auto parameters = ntfs::validateNtfs(source, 0, source.sectorCount(), unreadable);
    ASSERT_TRUE(parameters.ok());
    RecordingObserver observer;
    observer.stopAfterFirstRead = true;
    const auto scan = ntfs::scanMft(source, *parameters, observer, observer.stop.get_token());
    ASSERT_TRUE(scan.ok());
    EXPECT_TRUE(scan->outcome.stopped);
    // The first megabyte's records are kept: the system files, the folder and many files.
    EXPECT_LT(scan->recordsRead, std::uint64_t{kFiles});
    EXPECT_GT(scan->files.size(), 900u);
    EXPECT_EQ(scan->folders.front().name, "QVX_Miscellaneous");
}

TEST(NtfsValidation, TheCopiesStandInForADamagedBootSectorAndMft) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    TempDir dir;
    const auto image = makeImage(dir / "disk.img", 40 * kMiB);
    constexpr std::uint64_t kFirst = 2048;
    const std::uint64_t sectors = 32 * kMiB / 512;
    ASSERT_TRUE(formatNtfs(image, kFirst, sectors));
    const std::uint64_t end = kFirst + sectors;
    UnreadableSectors unreadable;
    {
        ImageSource source(image);
        const auto intact = ntfs::validateNtfs(source, kFirst, end, unreadable);
        ASSERT_TRUE(intact.ok());
        EXPECT_EQ(intact->origin, ParametersOrigin::BootSector);
        EXPECT_EQ(intact->dataStart, kFirst);
        // Record 0 of the MFT wiped: its copy in the mirror gives the MFT's runs.
        zeroSector(image, intact->ntfs.mftStart);
        zeroSector(image, intact->ntfs.mftStart + 1);
    }
    zeroSector(image, kFirst);
    ImageSource source(image);
    const auto fromCopy = ntfs::validateNtfs(source, kFirst, end, unreadable);
    ASSERT_TRUE(fromCopy.ok()) << fromCopy.error().message;
    EXPECT_EQ(fromCopy->origin, ParametersOrigin::BackupBootSector);
    EXPECT_EQ(fromCopy->ntfs.mftStart, 0u);  // not a record any more
    EXPECT_NE(fromCopy->ntfs.mftMirrorStart, 0u);
    const auto scan = ntfs::scanMft(source, *fromCopy, silentObserver(), {});
    ASSERT_TRUE(scan.ok()) << scan.error().message;
    EXPECT_TRUE(scan->mftFromMirror);
    const auto names = [&] {
        std::set<std::string> out;
        for (const auto& f : scan->files) {
            out.insert(f.name);
        }
        return out;
    }();
    EXPECT_TRUE(names.count("$Boot") && names.count("$UpCase") && names.count("$LogFile"));
    // With both boot sectors gone there is nothing to go by.
    zeroSector(image, end - 1);
    ImageSource none(image);
    EXPECT_FALSE(ntfs::validateNtfs(none, kFirst, end, unreadable).ok());
}

}  // namespace
}  // namespace qvx::test
