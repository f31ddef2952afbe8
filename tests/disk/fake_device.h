// A made-up disk behind the DeviceOpener interface: sectors that fail like bad sectors, open
// errors on demand, and counters of what the reader did with it.
#pragma once

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/sector_source.h"
#include "disk/device_opener.h"

namespace qvx::test {

// Sector `lba` of the test disks: its number in the first eight bytes, then a byte that
// differs from its neighbours'.
inline std::vector<std::byte> sectorPattern(std::uint64_t lba) {
    std::vector<std::byte> sector(kSectorSize, static_cast<std::byte>(lba * 7 + 1));
    for (std::size_t i = 0; i < 8; ++i) {
        sector[i] = static_cast<std::byte>(lba >> (8 * i));
    }
    return sector;
}

// The bytes of a disk of `sectors` patterned sectors.
inline std::vector<std::byte> patternedDisk(std::uint64_t sectors) {
    std::vector<std::byte> bytes;
    for (std::uint64_t lba = 0; lba < sectors; ++lba) {
        const auto sector = sectorPattern(lba);
        bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    return bytes;
}

struct FakeDisk {
    std::vector<std::byte> bytes;
    std::set<std::uint64_t> unreadable;  // sectors whose reads fail
    std::optional<int> openErrno;        // the open fails with this errno
    // A read that reaches this sector finds the device gone; every read after it fails.
    std::optional<std::uint64_t> vanishAt;
    bool vanished = false;

    // What happened to it.
    std::vector<std::string> openedPaths;
    int closes = 0;
    int requests = 0;
};

class FakeDevice final : public OpenDevice {
  public:
    explicit FakeDevice(FakeDisk& disk) : disk_(disk) {}
    ~FakeDevice() override { ++disk_.closes; }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    bool readAt(std::uint64_t offset, std::span<std::byte> out) override {
        ++disk_.requests;
        const std::uint64_t first = offset / kSectorSize;
        const std::uint64_t end = (offset + out.size() + kSectorSize - 1) / kSectorSize;
        if (disk_.vanishAt && end > *disk_.vanishAt) {
            disk_.vanished = true;
        }
        const bool fails = disk_.vanished || offset + out.size() > disk_.bytes.size() ||
                           disk_.unreadable.lower_bound(first) != disk_.unreadable.lower_bound(end);
        if (fails) {
            // A failed transfer leaves the buffer in no particular state.
            std::memset(out.data(), 0xBD, out.size());
            return false;
        }
        std::memcpy(out.data(), disk_.bytes.data() + offset, out.size());
        return true;
    }

    bool gone() const override { return disk_.vanished; }

    Result<DeviceGeometry> geometry() override {
        return DeviceGeometry{.sizeInBytes = disk_.bytes.size(),
                              .logicalSectorSize = kSectorSize,
                              .heads = std::nullopt,
                              .sectorsPerTrack = std::nullopt};
    }

  private:
    FakeDisk& disk_;
};

class FakeOpener final : public DeviceOpener {
  public:
    explicit FakeOpener(FakeDisk& disk) : disk_(disk) {}

    Result<std::unique_ptr<OpenDevice>> open(const std::string& path) const override {
        if (disk_.openErrno) {
            return deviceOpenError(path, *disk_.openErrno);
        }
        disk_.openedPaths.push_back(path);
        return std::unique_ptr<OpenDevice>(std::make_unique<FakeDevice>(disk_));
    }

  private:
    FakeDisk& disk_;
};

}  // namespace qvx::test
