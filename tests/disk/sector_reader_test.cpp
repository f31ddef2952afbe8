/*
 * Tests SectorReader::ReadSectors, which gives 1 when the whole run was read and 0 otherwise,
 * leaving unreadable sectors as zeros. On the device road it reads a FakeDisk through a
 * FakeOpener, counting requests, opens and closes and recording unreadable-run notices. The same
 * reader is also tested on real files: large offsets, runs past the end, folders and FIFOs,
 * read-only files, and threads reading at once. It also covers keepOpen, platformFlagFor, and
 * probe's error codes and messages. Reading without rights is checked in a forked child that drops
 * to user 65534 when the test runs as root.
 */
#include "disk/sector_reader.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "disk/fake_device.h"
#include "fixtures/disk_image.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

using test::FakeDisk;
using test::FakeOpener;
using test::sectorPattern;

// Copies sector `index` out of a multi-sector buffer, starting at byte index * kSectorSize, so it
// can be compared with sectorPattern.
std::vector<std::byte> sectorOf(const std::vector<std::byte>& buffer, std::size_t index) {
    const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(index * kSectorSize);
    return {begin, begin + kSectorSize};
}

// A reader on the device road over a fake disk, with the notices it offered recorded.
struct DeviceRoad {
    // The notice hook captures `this`, so a DeviceRoad must stay where it was built; a copy or
    // move would leave the hook writing into the old object's notices.
    explicit DeviceRoad(std::uint64_t sectors, std::set<std::uint64_t> unreadable = {}) {
        disk.bytes = test::patternedDisk(sectors);
        disk.unreadable = std::move(unreadable);
        context.unreadablePartitionTableNotice.set([this](const UnreadableRun& run) {
            notices.push_back({std::string(run.deviceName), run.lba, run.count});
        });
    }

    struct Notice {
        std::string device;
        std::uint64_t lba;
        std::uint32_t count;
    };

    // Declaration order is initialization order: opener refers to disk, context to opener and
    // reader to context, so these four must stay in this order.
    FakeDisk disk;
    FakeOpener opener{disk};
    ReaderContext context{PlatformFlag::N, opener};
    SectorReader reader{context};
    std::vector<Notice> notices;
};

TEST(SectorReaderDeviceRoad, ReadsAWholeRunInOneRequestAndClosesTheDevice) {
    DeviceRoad road(2048);
    std::vector<std::byte> buffer(1024 * kSectorSize);

    // The 1024 sectors from 1000 go out as one request, and the returned 1 means the whole run was
    // read.
    EXPECT_EQ(road.reader.ReadSectors("/dev/sdz", 1000, 1024, buffer.data()), 1);

    EXPECT_EQ(road.disk.requests, 1);
    EXPECT_EQ(road.disk.openedPaths, std::vector<std::string>{"/dev/sdz"});
    EXPECT_EQ(road.disk.closes, 1);
    EXPECT_EQ(sectorOf(buffer, 0), sectorPattern(1000));
    EXPECT_EQ(sectorOf(buffer, 1023), sectorPattern(2023));
    EXPECT_TRUE(road.notices.empty());
}

TEST(SectorReaderDeviceRoad, ARunWithAnUnreadableSectorIsReReadSectorBySector) {
    DeviceRoad road(64, {12});  // the third sector of the run below
    std::vector<std::byte> buffer(6 * kSectorSize, std::byte{0xEE});

    // One bad sector is enough to make the whole call return 0, although the other five are
    // delivered.
    EXPECT_EQ(road.reader.ReadSectors("/dev/sdz", 10, 6, buffer.data()), 0);

    for (std::size_t i : {0, 1, 3, 4, 5}) {
        EXPECT_EQ(sectorOf(buffer, i), sectorPattern(10 + i)) << "sector " << 10 + i;
    }
    // The buffer was filled with 0xEE, so zeros here prove the reader cleared the sector it could
    // not read.
    EXPECT_EQ(sectorOf(buffer, 2), std::vector<std::byte>(kSectorSize)) << "unreadable sector";
    // A single notice covers the run as asked, lba 10 and count 6, not only the one bad sector.
    ASSERT_EQ(road.notices.size(), 1U);
    EXPECT_EQ(road.notices[0].device, "/dev/sdz");
    EXPECT_EQ(road.notices[0].lba, 10U);
    EXPECT_EQ(road.notices[0].count, 6U);
    // The failed whole-run request plus one request for each of the 6 sectors makes 7.
    EXPECT_EQ(road.disk.requests, 1 + 6);
    EXPECT_EQ(road.disk.closes, 1);
}

TEST(SectorReaderDeviceRoad, ADeviceThatCannotBeOpenedGivesZeroAndNoNotice) {
    DeviceRoad road(8);
    road.disk.openErrno = ENOENT;
    std::vector<std::byte> buffer(kSectorSize, std::byte{0xEE});

    EXPECT_EQ(road.reader.ReadSectors("/dev/sdz", 0, 1, buffer.data()), 0);
    // Even with no device opened, the buffer comes back zeroed rather than left at 0xEE.
    EXPECT_EQ(buffer, std::vector<std::byte>(kSectorSize));
    EXPECT_EQ(road.disk.requests, 0);
    EXPECT_TRUE(road.notices.empty());
}

TEST(SectorReaderDeviceRoad, AnLbaWhoseByteOffsetWouldWrapIsNeverRead) {
    // 2^55 + 1 sectors is byte offset 2^64 + 512: wrapped, it would read sector 1.
    DeviceRoad road(8);
    std::vector<std::byte> buffer(kSectorSize, std::byte{0xEE});

    // The reader must refuse this LBA before any request, so the fake disk sees none and the
    // buffer is zeroed.
    EXPECT_EQ(road.reader.ReadSectors("/dev/sdz", (std::uint64_t{1} << 55) + 1, 1, buffer.data()),
              0);
    EXPECT_EQ(road.disk.requests, 0);
    EXPECT_EQ(buffer, std::vector<std::byte>(kSectorSize));
}

// A label ending in "Floppy" sends the read to kFloppyDevice in place of the path given; every
// other label keeps the given path.
TEST(SectorReaderDeviceRoad, TheFloppyRuleChoosesTheFloppyDrive) {
    const struct {
        const char* label;
        const char* opened;
    } cases[] = {
        {"Floppy", kFloppyDevice},
        {"3.5 inch Floppy", kFloppyDevice},
        {"Floppy (Disk0)", "/dev/sdz"},  // "Floppy" not at the end
        {"loppy", "/dev/sdz"},           // shorter than six: compared whole
        {"Disk floppy", "/dev/sdz"},     // the rule is case-sensitive
        {"", "/dev/sdz"},
    };
    for (const auto& c : cases) {
        DeviceRoad road(4);
        road.context.selectedDiskLabel.set(c.label);
        std::vector<std::byte> buffer(kSectorSize);
        // The return value is not checked here; only the path the fake opener was asked for
        // matters.
        road.reader.ReadSectors("/dev/sdz", 0, 1, buffer.data());
        EXPECT_EQ(road.disk.openedPaths, std::vector<std::string>{c.opened}) << c.label;
    }
}

// keepOpen must open the same device that reads go to, floppy or not, and keep that descriptor
// until the handle is released.
TEST(SectorReaderDeviceRoad, KeepOpenHoldsOneMoreDescriptorOnTheDeviceReadsGoTo) {
    for (const char* label : {"", "Floppy"}) {
        DeviceRoad road(8);
        road.context.selectedDiskLabel.set(label);
        const std::string device = *label == '\0' ? "/dev/sdz" : kFloppyDevice;
        auto held = road.reader.keepOpen("/dev/sdz");
        ASSERT_NE(held, nullptr) << label;
        std::vector<std::byte> buffer(kSectorSize);
        EXPECT_EQ(road.reader.ReadSectors("/dev/sdz", 3, 1, buffer.data()), 1);
        // The read still opened and closed the device on its own.
        EXPECT_EQ(road.disk.openedPaths, (std::vector<std::string>{device, device})) << label;
        // Only the read's own descriptor has been closed; the held one closes when the handle is
        // reset, which brings the count to 2.
        EXPECT_EQ(road.disk.closes, 1) << label;
        held.reset();
        EXPECT_EQ(road.disk.closes, 2) << label;
    }

    DeviceRoad missing(8);
    missing.disk.openErrno = ENOENT;
    // A device that fails to open yields a null handle.
    EXPECT_EQ(missing.reader.keepOpen("/dev/sdz"), nullptr);

    DeviceRoad legacy(8);
    ReaderContext legacyContext{PlatformFlag::F, legacy.opener};
    // On PlatformFlag::F, keepOpen returns null without opening anything.
    EXPECT_EQ(SectorReader(legacyContext).keepOpen("/dev/sdz"), nullptr);
    EXPECT_TRUE(legacy.disk.openedPaths.empty());
}

// Only the exact string "F" selects F; a null pointer, lower case and longer strings all give N.
TEST(PlatformFlag, OnlyFChoosesTheLegacyRoad) {
    EXPECT_EQ(platformFlagFor(nullptr), PlatformFlag::N);
    EXPECT_EQ(platformFlagFor("F"), PlatformFlag::F);
    EXPECT_EQ(platformFlagFor("N"), PlatformFlag::N);
    EXPECT_EQ(platformFlagFor("f"), PlatformFlag::N);
    EXPECT_EQ(platformFlagFor("FF"), PlatformFlag::N);
}

// The same reader on the machine's own files.
class SectorReaderOnFiles : public ::testing::Test {
  protected:
    // No opener is given, so the reader goes to the machine's real files.
    test::TempDir dir;
    ReaderContext context{PlatformFlag::N};
    SectorReader reader{context};
};

TEST_F(SectorReaderOnFiles, ReadsTheSectorAtFourGibibytes) {
    // With this LBA the read of two sectors from kLba - 1 straddles the 4 GiB mark. An offset cut
    // to 32 bits would land on byte 0, which holds zeros rather than the pattern.
    constexpr std::uint64_t kLba = 8'388'608;  // byte offset 2^32
    const auto image = test::makeImage(dir / "sparse.img", (kLba + 8) * kSectorSize);
    test::writeSector(image, kLba, sectorPattern(kLba));
    std::vector<std::byte> buffer(2 * kSectorSize, std::byte{0xEE});

    ASSERT_EQ(reader.ReadSectors(image, kLba - 1, 2, buffer.data()), 1);
    // Sector kLba - 1 was never written, so it reads back as zeros.
    EXPECT_EQ(sectorOf(buffer, 0), std::vector<std::byte>(kSectorSize));
    EXPECT_EQ(sectorOf(buffer, 1), sectorPattern(kLba));
}

TEST_F(SectorReaderOnFiles, ReadsTheSectorsBeforeTheEndOfARunThatPassesIt) {
    const auto image = test::writeImage(dir / "four.img", test::patternedDisk(4));
    std::vector<std::byte> buffer(4 * kSectorSize, std::byte{0xEE});

    // Sectors 2 and 3 exist, while 4 and 5 lie past the 4-sector end, so the call gives 0 with the
    // first two filled.
    EXPECT_EQ(reader.ReadSectors(image, 2, 4, buffer.data()), 0);
    EXPECT_EQ(sectorOf(buffer, 0), sectorPattern(2));
    EXPECT_EQ(sectorOf(buffer, 1), sectorPattern(3));
    EXPECT_EQ(sectorOf(buffer, 2), std::vector<std::byte>(kSectorSize)) << "past the end";
}

TEST_F(SectorReaderOnFiles, WhatCannotBeReadGivesZero) {
    const auto image = test::makeImage(dir / "small.img", 16 * kSectorSize);
    const auto fifo = dir / "fifo";
    // A blocking open of a FIFO waits for a writer, so this case would hang the test if the reader
    // opened it that way.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string what;
        std::string source;
        std::uint64_t lba;
    } cases[] = {
        {"missing file", (dir / "missing.img").string(), 0},
        {"past the end", image.string(), 16},
        {"far past the end", image.string(), std::uint64_t{1} << 40},
        {"a folder", dir.path().string(), 0},
        {"a FIFO (must not block)", fifo.string(), 0},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> buffer(kSectorSize);
        // A fresh zeroed buffer per case; only the return value is checked.
        EXPECT_EQ(reader.ReadSectors(c.source, c.lba, 1, buffer.data()), 0) << c.what;
    }
}

TEST_F(SectorReaderOnFiles, OpensForReadingOnly) {
    // A running program's file cannot be opened for writing, even by root (ETXTBSY): reading
    // this test's own executable proves that no write mode is asked for.
    std::vector<std::byte> buffer(kSectorSize);
    ASSERT_EQ(reader.ReadSectors("/proc/self/exe", 0, 1, buffer.data()), 1);
    // The ELF magic at byte 0 shows the executable's real bytes were read.
    EXPECT_TRUE(hasText(buffer, 0,
                        "\x7f"
                        "ELF"));

    const auto image = test::makeImage(dir / "readonly.img", 4 * kSectorSize);
    test::writeSector(image, 3, sectorPattern(3));
    // A 0444 file can only be opened for reading, so reading it must succeed.
    ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
    EXPECT_EQ(reader.ReadSectors(image, 3, 1, buffer.data()), 1);
    EXPECT_EQ(buffer, sectorPattern(3));
}

TEST_F(SectorReaderOnFiles, ThreadsReadingAtOnceEachGetTheirOwnSectors) {
    constexpr std::uint64_t kSectors = 4096;
    const auto image = test::writeImage(dir / "shared.img", test::patternedDisk(kSectors));
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    // The window changes the label and the hook while workers read.
    std::thread window([&] {
        for (int i = 0; !done; ++i) {
            context.selectedDiskLabel.set(i % 2 == 0 ? "Fixed hard disk media (Disk0)"
                                                     : "Removable Media (Disk1)");
            context.unreadablePartitionTableNotice.set([](const UnreadableRun&) {});
        }
    });
    std::vector<std::thread> workers;
    for (std::uint64_t w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            std::vector<std::byte> buffer(8 * kSectorSize);
            // Each worker starts at its own offset w and steps by 37, and lba + 8 <= kSectors
            // keeps every 8-sector run inside the image.
            for (std::uint64_t lba = w; lba + 8 <= kSectors; lba += 37) {
                // A failed read or a wrong last sector in the run counts as wrong, since either
                // could come from sharing state with another thread.
                if (reader.ReadSectors(image, lba, 8, buffer.data()) != 1 ||
                    sectorOf(buffer, 7) != sectorPattern(lba + 7)) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // done is set only after all workers have joined, so the window keeps changing the context for
    // as long as anyone reads.
    done = true;
    window.join();
    EXPECT_EQ(wrong, 0);
}

TEST(SectorReaderProbe, SaysInPlainWordsWhyASourceCannotBeRead) {
    test::TempDir dir;
    // probe is static and reports NotFound with plain words for a missing path.
    const auto missing = SectorReader::probe((dir / "missing.img").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::NotFound);
    EXPECT_NE(missing.error().message.find("no such disk or image"), std::string::npos);

    const auto folder = SectorReader::probe(dir.path().string());
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().message.find("not a disk or a disk image file"), std::string::npos);

    FakeDisk denied;
    denied.openErrno = EACCES;
    // EACCES from the fake opener must map to PermissionDenied, with a message starting with the
    // device path and ": ".
    const auto noRights = SectorReader::probe("/dev/sdz", FakeOpener(denied));
    ASSERT_FALSE(noRights);
    EXPECT_EQ(noRights.error().code, ErrorCode::PermissionDenied);
    // Its words depend on who runs the test: DeviceOpenError below checks them.
    EXPECT_EQ(noRights.error().message.rfind("/dev/sdz: ", 0), 0U) << noRights.error().message;

    // Even a one-sector image is accepted.
    EXPECT_TRUE(SectorReader::probe(test::makeImage(dir / "ok.img", kSectorSize).string()));
}

// What the probe and a read of an image give.
struct ReadRights {
    bool probed = false;
    // probeError is meaningful only when probed is false.
    ErrorCode probeError = ErrorCode::Io;  // when not probed
    // -1 marks a read that was never made; ReadSectors itself gives 0 or 1.
    std::int32_t read = -1;                // ReadSectors of sector 0
};

// Probes the image, then reads sector 0 with a default-constructed reader, so both paths are seen
// under the same user.
ReadRights readRightsOf(const std::filesystem::path& image) {
    ReadRights rights;
    const auto status = SectorReader::probe(image.string());
    rights.probed = static_cast<bool>(status);
    if (!status) {
        rights.probeError = status.error().code;
    }
    std::vector<std::byte> buffer(kSectorSize);
    rights.read = SectorReader().ReadSectors(image, 0, 1, buffer.data());
    return rights;
}

struct UnprivilegedReading {
    // Left empty when the reading could not be done; `why` then says what happened.
    std::optional<ReadRights> rights;
    bool cannotDrop = false;  // running as root and no way to become an ordinary user
    std::string why;          // when there are no rights to show
};

// Root reads any file whatever its rights, so as root the reading is done in a child process
// that has first become the unprivileged user and group 65534; it sends back what it got.
UnprivilegedReading readAsUnprivilegedUser(const std::filesystem::path& image) {
    // Not root: file rights already apply, so the reading is done in this process.
    if (::geteuid() != 0) {
        return {readRightsOf(image), false, {}};
    }
    // A distinct exit code lets the parent tell a failed drop of rights, which skips the test,
    // from any other failure of the child.
    constexpr int kCannotDrop = 77;
    std::array<int, 2> channel{};
    if (::pipe(channel.data()) != 0) {
        return {std::nullopt, true, "no pipe to a child process"};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Supplementary groups and the group id are dropped before the user id, because once the
        // user is 65534 the process may no longer change its groups.
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(kCannotDrop);
        }
        const ReadRights rights = readRightsOf(image);
        // ReadRights goes over the pipe as raw bytes, which holds because parent and child run the
        // same binary after fork.
        const auto sent = ::write(channel[1], &rights, sizeof rights);
        ::_exit(sent == static_cast<ssize_t>(sizeof rights) ? 0 : 1);
    }
    ::close(channel[1]);
    // When fork fails, the write end is already closed above, so only the read end is left to
    // close.
    if (child < 0) {
        ::close(channel[0]);
        return {std::nullopt, true, "no child process"};
    }
    ReadRights rights;
    // The parent closed its write end, so if the child exits without writing, this read ends at
    // end-of-file instead of blocking.
    const auto received = ::read(channel[0], &rights, sizeof rights);
    ::close(channel[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the child's status is always collected.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The drop failure is checked first, because in that case nothing was written and received is
    // 0.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
        return {std::nullopt, true, "cannot become user 65534 here"};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        received != static_cast<ssize_t>(sizeof rights)) {
        return {std::nullopt, false,
                "the unprivileged child failed (status " + std::to_string(status) + ")"};
    }
    return {rights, false, {}};
}

TEST(SectorReaderProbe, AFileWithoutReadRightsIsAPermissionError) {
    test::TempDir dir;
    const auto image = test::makeImage(dir / "secret.img", kSectorSize);
    // Mode 0 takes every right from the file, including the owner's.
    ASSERT_EQ(::chmod(image.c_str(), 0), 0);
    // Others may pass through the folder, so what stops them is the file's own rights.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);

    const UnprivilegedReading reading = readAsUnprivilegedUser(image);
    // As root with no way to drop rights, the denial cannot be seen on a real file, so the test is
    // skipped.
    if (reading.cannotDrop) {
        GTEST_SKIP() << reading.why << "; the error mapping is covered with a fake device";
    }
    ASSERT_TRUE(reading.rights) << reading.why;
    ASSERT_FALSE(reading.rights->probed);
    EXPECT_EQ(reading.rights->probeError, ErrorCode::PermissionDenied);
    // Without rights, a read gives 0 just as the probe fails.
    EXPECT_EQ(reading.rights->read, 0);
}

}  // namespace
}  // namespace qvx
