// The legacy road: sectors read through a libdisk32.so by BIOS drive number. The stand-in
// library built beside these tests records every call.
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "disk/fake_disk32/fake_disk32.h"
#include "disk/sector_reader.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

// QVX_FAKE_DISK32_DIR comes from the build. The recording library records every call, while the
// lacking one loads but has no ReadDisk32.
const std::string kRecording = QVX_FAKE_DISK32_DIR "/recording/libdisk32.so";
const std::string kLacking = QVX_FAKE_DISK32_DIR "/lacking/libdisk32.so";

// The recording library's controls, reached through a handle of the test's own (dlopen hands
// back the same loaded library, so both see one state).
class RecordingLibrary {
  public:
    // RTLD_NOW resolves every symbol at load time. A library that will not load ends the test with
    // an exception carrying the dlerror text.
    RecordingLibrary() : handle_(::dlopen(kRecording.c_str(), RTLD_NOW)) {
        if (handle_ == nullptr) {
            throw std::runtime_error(::dlerror());
        }
        reset_ = symbol<FakeDisk32ResetFunction>("fakeDisk32Reset");
        failSector = symbol<FakeDisk32FailSectorFunction>("fakeDisk32FailSector");
        callCount = symbol<FakeDisk32CallCountFunction>("fakeDisk32CallCount");
        call = symbol<FakeDisk32CallFunction>("fakeDisk32Call");
        mostCallsAtOnce = symbol<FakeDisk32MostCallsAtOnceFunction>("fakeDisk32MostCallsAtOnce");
        // Resetting on construction clears the calls, the failing sectors and the concurrency
        // peak, so each RecordingLibrary starts from nothing. Failing sectors must therefore be
        // set after it is made.
        reset_();
    }
    ~RecordingLibrary() { ::dlclose(handle_); }
    RecordingLibrary(const RecordingLibrary&) = delete;
    RecordingLibrary& operator=(const RecordingLibrary&) = delete;

    FakeDisk32FailSectorFunction failSector;
    FakeDisk32CallCountFunction callCount;
    FakeDisk32CallFunction call;
    FakeDisk32MostCallsAtOnceFunction mostCallsAtOnce;

  private:
    template <typename Function>
    Function symbol(const char* name) {
        return reinterpret_cast<Function>(::dlsym(handle_, name));
    }

    void* handle_;
    FakeDisk32ResetFunction reset_;
};

// A reader on the legacy road with four disks numbered and the hooks recorded.
struct LegacyRoad {
    // The candidates go to Disk32Library, and by default they name only the recording library.
    // Disks 0 to 5 are named /dev/disk0 to /dev/disk5, so a test picks a drive by its device path.
    explicit LegacyRoad(std::vector<std::string> candidates = {kRecording})
        : library(std::move(candidates)) {
        for (std::size_t disk = 0; disk < 6; ++disk) {
            context.physicalDriveNames.set(disk, "/dev/disk" + std::to_string(disk));
        }
        // Error texts are kept in order, so a test can check that a report repeats on each read.
        context.errorReport.set([this](std::string_view text) { errors.emplace_back(text); });
        context.unreadablePartitionTableNotice.set([this](const UnreadableRun&) { ++notices; });
    }

    Disk32Library library;
    // Members are built in declaration order, so library exists before context takes it, and
    // context before reader takes it; reordering these fields would hand them unbuilt objects.
    ReaderContext context{PlatformFlag::F, DeviceOpener::system(), library};
    SectorReader reader{context};
    std::vector<std::string> errors;
    int notices = 0;
};

// The recording library writes each sector's LBA as little-endian 32 bits at its start, so this
// gives the LBA the library filled at that position.
std::uint32_t lbaWritten(const std::vector<std::byte>& buffer, std::size_t sector) {
    return le32(buffer, sector * kSectorSize);
}

TEST(SectorReaderLegacyRoad, PassesTheEightArgumentsInOrder) {
    RecordingLibrary recording;
    LegacyRoad road;
    std::vector<std::byte> buffer(3 * kSectorSize);
    const std::uint64_t lba = (std::uint64_t{1} << 32) + 5;  // only the low 32 bits go through

    EXPECT_EQ(road.reader.ReadSectors("/dev/disk2", lba, 3, buffer.data()), kFakeDisk32Success);

    ASSERT_EQ(recording.callCount(), 1U);
    const FakeDisk32Call call = recording.call(0);
    // Disk number 2 becomes BIOS drive 0x80 + 2 = 0x82; the second and third arguments are 0, and
    // the fourth and eighth are 1.
    EXPECT_EQ(call.drive, 0x82U);
    EXPECT_EQ(call.second, 0U);
    EXPECT_EQ(call.third, 0U);
    EXPECT_EQ(call.fourth, 1U);
    EXPECT_EQ(call.count, 3U);
    EXPECT_EQ(call.buffer, buffer.data());
    EXPECT_EQ(call.lbaLow, 5U);
    EXPECT_EQ(call.eighth, 1U);
    // Sector 2 of the run holds LBA 7 (5 + 2), so the library wrote straight into the caller's
    // buffer, starting from the low 32 bits of the LBA.
    EXPECT_EQ(lbaWritten(buffer, 2), 7U);
    EXPECT_TRUE(road.errors.empty());
}

TEST(SectorReaderLegacyRoad, ChoosesTheBiosDriveNumber) {
    const struct {
        const char* device;
        const char* label;
        std::optional<std::uint32_t> drive;  // none: nothing is read
    } cases[] = {
        {"/dev/disk0", "Fixed hard disk media (Disk0)", 0x80},
        {"/dev/disk3", "Removable Media (Disk3)", 0x83},
        {"/dev/disk4", "Removable Media (Disk4)", std::nullopt},  // no BIOS number
        {"/dev/unlisted", "Disk Image (Disk1)", std::nullopt},
        {"/dev/disk5", "Floppy", 0x00},  // the floppy drive, whatever the name
    };
    // Each case gets a fresh RecordingLibrary and so a clean call log. Disks 0 to 3 give 0x80 + n,
    // while disk 4 and a device missing from the names read nothing and return 0. The label
    // "Floppy" gives drive 0 whatever the device.
    for (const auto& c : cases) {
        RecordingLibrary recording;
        LegacyRoad road;
        road.context.selectedDiskLabel.set(c.label);
        std::vector<std::byte> buffer(kSectorSize);
        const std::int32_t result = road.reader.ReadSectors(c.device, 9, 1, buffer.data());
        if (!c.drive) {
            EXPECT_EQ(result, 0) << c.device;
            EXPECT_EQ(recording.callCount(), 0U) << c.device;
            continue;
        }
        ASSERT_EQ(recording.callCount(), 1U) << c.device;
        EXPECT_EQ(recording.call(0).drive, *c.drive) << c.device;
    }
}

TEST(SectorReaderLegacyRoad, ARunWithAnUnreadableSectorIsReReadSectorBySector) {
    RecordingLibrary recording;
    recording.failSector(22);
    LegacyRoad road;
    std::vector<std::byte> buffer(5 * kSectorSize);

    // Sector 22 lies in the run 20..24, so the first five-sector call fails. Five single-sector
    // calls follow, each at its own offset in the buffer, one notice is raised for the run, and
    // the read still returns 0.
    EXPECT_EQ(road.reader.ReadSectors("/dev/disk1", 20, 5, buffer.data()), 0);

    EXPECT_EQ(road.notices, 1);
    ASSERT_EQ(recording.callCount(), 1U + 5U);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const FakeDisk32Call call = recording.call(1 + i);
        EXPECT_EQ(call.count, 1U);
        EXPECT_EQ(call.lbaLow, 20 + i);
        EXPECT_EQ(call.buffer, buffer.data() + i * kSectorSize);
        if (i != 2) {
            EXPECT_EQ(lbaWritten(buffer, i), 20 + i);
        }
    }
    // What the failed transfer left behind is not handed on.
    EXPECT_EQ(
        std::vector<std::byte>(buffer.begin() + 2 * kSectorSize, buffer.begin() + 3 * kSectorSize),
        std::vector<std::byte>(kSectorSize));
}

// A search reads from several threads at once (its windows ahead, its decoders); the
// library, written for one caller at a time, is called by one of them at a time.
TEST(SectorReaderLegacyRoad, ReadsFromSeveralThreadsTakeTurnsInTheLibrary) {
    RecordingLibrary recording;
    recording.failSector(3);  // the sector-by-sector pass takes its turns too
    LegacyRoad road;
    std::atomic<int> notices{0};
    road.context.unreadablePartitionTableNotice.set([&](const UnreadableRun&) { ++notices; });
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Each thread reads four sectors 25 times, alternating between LBA 2, whose run holds the
    // failing sector 3, and LBA 100 + t. The even values of i give 13 failing runs per thread,
    // hence 4 × 13 notices. Checking each run's fourth sector (LBA + 3) catches a buffer filled
    // for another read, and a peak of 1 call at once shows that no two calls overlapped inside the
    // library.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::byte> buffer(4 * kSectorSize);
            for (std::uint32_t i = 0; i < 25; ++i) {
                const std::uint32_t lba = i % 2 == 0 ? 2 : 100 + static_cast<std::uint32_t>(t);
                road.reader.ReadSectors("/dev/disk1", lba, 4, buffer.data());
                wrong += lbaWritten(buffer, 3) == lba + 3 ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(recording.mostCallsAtOnce(), 1);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(notices.load(), 4 * 13);
}

TEST(SectorReaderLegacyRoad, AMissingLibraryIsReportedAndLoadedOnALaterRead) {
    RecordingLibrary recording;
    test::TempDir dir;
    const auto installed = dir / "libdisk32.so";
    // The only candidate is a path with nothing there yet. Both reads fail and report
    // kDisk32NotFound, so a failed load is not remembered. Once the recording library is copied
    // there, the next read loads it, succeeds and reports nothing more.
    LegacyRoad road({installed.string()});
    std::vector<std::byte> buffer(kSectorSize);

    EXPECT_EQ(road.reader.ReadSectors("/dev/disk0", 0, 1, buffer.data()), 0);
    EXPECT_EQ(road.reader.ReadSectors("/dev/disk0", 0, 1, buffer.data()), 0);
    EXPECT_EQ(road.errors, (std::vector<std::string>{kDisk32NotFound, kDisk32NotFound}));

    std::filesystem::copy_file(kRecording, installed);
    EXPECT_EQ(road.reader.ReadSectors("/dev/disk0", 7, 1, buffer.data()), kFakeDisk32Success);
    EXPECT_EQ(lbaWritten(buffer, 0), 7U);
    EXPECT_EQ(road.errors.size(), 2U);
}

TEST(SectorReaderLegacyRoad, ALibraryWithoutReadDisk32IsReportedOnEveryRead) {
    LegacyRoad road({kLacking});
    std::vector<std::byte> buffer(kSectorSize);

    // A library that loads but lacks ReadDisk32 is reported on each read, and these failures raise
    // no unreadable-run notice.
    EXPECT_EQ(road.reader.ReadSectors("/dev/disk0", 0, 1, buffer.data()), 0);
    EXPECT_EQ(road.reader.ReadSectors("/dev/disk0", 0, 1, buffer.data()), 0);
    EXPECT_EQ(road.errors, (std::vector<std::string>{"Readdisk32 function not found",
                                                     "Readdisk32 function not found"}));
    EXPECT_EQ(road.notices, 0);
}

}  // namespace
}  // namespace qvx
