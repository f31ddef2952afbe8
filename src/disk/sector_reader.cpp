/*
 * Reads whole sectors by one of two roads, chosen by the context's platform flag. The device road
 * opens the block device or image and reads by byte offset; the legacy road calls the library's
 * read function by BIOS drive number while holding the library's turn. Both try the run in one
 * request, then offer a failed run to the context's notice and retry sector by sector, zeroing and
 * noting each sector that still fails. DeviceSectorSource wraps a reader for one device, reads
 * through the descriptor that overlapping holds share, and records the lowest LBA at which a held
 * device was found gone.
 */
#include "disk/sector_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace qvx {

namespace {

// Byte offset of a sector; none when it does not fit in 64 bits (it would wrap round to the
// wrong sector).
std::optional<std::uint64_t> byteOffset(std::uint64_t lba) {
    // The largest LBA that fits is max / 512, which is 2^55 - 1; LBA 2^55 would multiply past 2^64
    // and wrap to a low offset.
    if (lba > std::numeric_limits<std::uint64_t>::max() / kSectorSize) {
        return std::nullopt;
    }
    return lba * kSectorSize;
}

bool readRun(OpenDevice& device, std::uint64_t lba, std::uint32_t count, std::byte* buffer) {
    const auto offset = byteOffset(lba);
    // An offset that would wrap fails the run like a read error; count is widened to std::size_t
    // before the multiply.
    return offset && device.readAt(*offset, {buffer, std::size_t{count} * kSectorSize});
}

// A sector that cannot be read reads as zeros: left as it was, the buffer would hand the
// caller whatever an earlier read put there (a search would find its pictures twice).
void zeroSectors(std::byte* buffer, std::uint64_t count) {
    std::memset(buffer, 0, count * kSectorSize);
}

// Sectors [lba, lba + count) read as zeros because they could not be read.
void noteFailed(UnreadableSectors* unreadable, std::uint64_t lba, std::uint64_t count) {
    if (unreadable != nullptr) {
        unreadable->add(lba, count);
    }
}

// The BIOS drive number of a disk on the legacy road; none for disks 4 to 9, which that road
// has no number for.
std::optional<std::uint32_t> biosDriveNumber(std::size_t diskNumber) {
    // Disk 0 maps to 0x80 and disk 3 to 0x83; disk 4 and above get none, and the caller then zeros
    // the run.
    constexpr std::size_t kBiosDisks = 4;
    if (diskNumber >= kBiosDisks) {
        return std::nullopt;
    }
    return 0x80U + static_cast<std::uint32_t>(diskNumber);
}

}  // namespace

std::int32_t SectorReader::ReadSectors(const std::string& deviceName, std::uint64_t lba,
                                       std::uint32_t count, std::byte* buffer,
                                       UnreadableSectors* unreadable) const {
    // The flag has no setter, so every call on one context takes the same road.
    if (context_.platformFlag() == PlatformFlag::F) {
        return readThroughLibrary(deviceName, lba, count, buffer, unreadable);
    }
    return readFromDevice(deviceName, lba, count, buffer, unreadable);
}

std::string SectorReader::devicePath(const std::string& deviceName) const {
    // While the chosen disk's label is the floppy, every name is read as the floppy device,
    // whatever the caller passed.
    return context_.selectedDiskLabel.isFloppy() ? std::string(kFloppyDevice) : deviceName;
}

std::unique_ptr<OpenDevice> SectorReader::keepOpen(const std::string& deviceName) const {
    if (context_.platformFlag() == PlatformFlag::F) {
        // The legacy road keeps no descriptor; a null result makes DeviceSectorSource fall back to
        // ReadSectors for each read.
        return nullptr;
    }
    auto opened = context_.opener().open(devicePath(deviceName));
    return opened ? std::move(*opened) : nullptr;
}

std::int32_t SectorReader::readFromDevice(const std::string& deviceName, std::uint64_t lba,
                                          std::uint32_t count, std::byte* buffer,
                                          UnreadableSectors* unreadable) const {
    // When the open fails, the whole run reads as zeros and is noted, and the notice is not
    // offered, since no run was tried.
    auto opened = context_.opener().open(devicePath(deviceName));
    if (!opened) {
        zeroSectors(buffer, count);
        noteFailed(unreadable, lba, count);
        return 0;
    }
    return ReadSectorsFrom(**opened, deviceName, lba, count, buffer, unreadable);
}

std::int32_t SectorReader::ReadSectorsFrom(OpenDevice& device, const std::string& deviceName,
                                           std::uint64_t lba, std::uint32_t count,
                                           std::byte* buffer, UnreadableSectors* unreadable) const {
    // A short read (the run reaches past the end) counts as a failure, so the sectors before
    // the end are re-read below instead of the run being reported as read.
    if (readRun(device, lba, count, buffer)) {
        return 1;
    }
    // The notice is offered once for the whole failed run, before the retry, whether or not its
    // sectors later read one by one.
    context_.unreadablePartitionTableNotice(UnreadableRun{deviceName, lba, count});
    // A device that is gone would fail every sector again, each after its own timeout.
    if (device.gone()) {
        // Only the LBA where the device stopped answering is noted, not each of the zeroed
        // sectors.
        zeroSectors(buffer, count);
        if (unreadable != nullptr) {
            unreadable->noteStoppedAnswering(lba);
        }
        return 0;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!readRun(device, lba + i, 1, buffer + i * kSectorSize)) {
            zeroSectors(buffer + i * kSectorSize, 1);
            noteFailed(unreadable, lba + i, 1);
        }
    }
    // Returns 0 even when every sector read alone: a run of 8 whose last sector fails leaves 7
    // sectors of data and 1 of zeros.
    return 0;
}

std::int32_t SectorReader::readThroughLibrary(const std::string& deviceName, std::uint64_t lba,
                                              std::uint32_t count, std::byte* buffer,
                                              UnreadableSectors* unreadable) const {
    // When the library's function cannot be had, its message goes to the error report on every
    // such call, and the run reads as zeros.
    const auto readDisk32 = context_.disk32().function();
    if (!readDisk32) {
        context_.errorReport(readDisk32.error().message);
        zeroSectors(buffer, count);
        noteFailed(unreadable, lba, count);
        return 0;
    }
    std::optional<std::uint32_t> drive;
    if (context_.selectedDiskLabel.isFloppy()) {
        // The floppy is always drive 0x00; any other name must be in the device-path table under a
        // disk number from 0 to 3.
        drive = 0x00;
    } else if (const auto diskNumber = context_.physicalDriveNames.numberOf(deviceName)) {
        drive = biosDriveNumber(*diskNumber);
    }
    if (!drive) {
        zeroSectors(buffer, count);
        noteFailed(unreadable, lba, count);
        return 0;
    }
    const auto low32 = [](std::uint64_t value) { return static_cast<std::uint32_t>(value); };
    // The turn is held around the library calls, so the legacy road's reads reach the library one
    // at a time.
    auto turn = context_.disk32().takeTurn();
    const std::int32_t result = (*readDisk32)(*drive, 0, 0, 1, count, buffer, low32(lba), 1);
    if (result != 0) {
        // Any nonzero value counts as success and is passed back as the library gave it.
        return result;
    }
    // The turn is given up while the notice runs, so a slow hook does not keep other readers out
    // of the library.
    turn.unlock();
    context_.unreadablePartitionTableNotice(UnreadableRun{deviceName, lba, count});
    turn.lock();
    for (std::uint64_t i = 0; i < count; ++i) {
        // As with the whole run, a 0 from the library means that sector could not be read.
        if ((*readDisk32)(*drive, 0, 0, 1, 1, buffer + i * kSectorSize, low32(lba + i), 1) == 0) {
            zeroSectors(buffer + i * kSectorSize, 1);
            noteFailed(unreadable, lba + i, 1);
        }
    }
    return 0;
}

Status SectorReader::probe(const std::string& deviceName, const DeviceOpener& opener) {
    auto opened = opener.open(deviceName);
    if (!opened) {
        return opened.error();
    }
    if (auto geometry = (*opened)->geometry(); !geometry) {
        return geometry.error();
    }
    return success();
}

Result<DeviceGeometry> SectorReader::geometry(const std::string& deviceName,
                                              const DeviceOpener& opener) {
    auto opened = opener.open(deviceName);
    if (!opened) {
        return opened.error();
    }
    return (*opened)->geometry();
}

Result<std::uint64_t> SectorReader::sizeInBytes(const std::string& deviceName,
                                                const DeviceOpener& opener) {
    auto found = geometry(deviceName, opener);
    if (!found) {
        return found.error();
    }
    return found->sizeInBytes;
}

std::shared_ptr<void> DeviceSectorSource::hold() {
    const std::lock_guard lock(heldMutex_);
    // The weak pointer keeps nothing open by itself: the descriptor closes when the last hold is
    // released, and the next hold opens it again.
    if (auto device = held_.lock()) {
        return device;
    }
    // When keepOpen gives null (the legacy road, or a failed open), the hold is empty, each read
    // opens the device itself, and the next hold tries again.
    std::shared_ptr<OpenDevice> device = reader_.keepOpen(deviceName_);
    held_ = device;
    return device;
}

std::shared_ptr<OpenDevice> DeviceSectorSource::heldDevice() const {
    const std::lock_guard lock(heldMutex_);
    return held_.lock();
}

std::int32_t DeviceSectorSource::readSectors(std::uint64_t lba, std::uint32_t count,
                                             std::span<std::byte> buffer) {
    return read(lba, count, buffer, nullptr);
}

std::int32_t DeviceSectorSource::readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                                   std::span<std::byte> buffer,
                                                   UnreadableSectors& unreadable) {
    return read(lba, count, buffer, &unreadable);
}

std::int32_t DeviceSectorSource::read(std::uint64_t lba, std::uint32_t count,
                                      std::span<std::byte> buffer, UnreadableSectors* unreadable) {
    // A buffer shorter than count sectors reads nothing and returns 0; the buffer is left as it
    // was and no sector is noted.
    if (buffer.size() < std::size_t{count} * kSectorSize) {
        return 0;
    }
    const auto device = heldDevice();
    const std::int32_t whole =
        device
            ? reader_.ReadSectorsFrom(*device, deviceName_, lba, count, buffer.data(), unreadable)
            : reader_.ReadSectors(deviceName_, lba, count, buffer.data(), unreadable);
    // Only a held device can report being gone, and the loop keeps the lowest such LBA. With
    // goneAt_ at 1000, a gone read at LBA 400 stores 400, and a later one at 700 leaves it at 400.
    // A failed compare reloads known, so the loop ends once known is at or below lba.
    if (whole == 0 && device && device->gone()) {
        std::uint64_t known = goneAt_.load();
        while (lba < known && !goneAt_.compare_exchange_weak(known, lba)) {
        }
    }
    return whole;
}

std::uint64_t DeviceSectorSource::copySectors(std::uint64_t lba, std::uint64_t bytes,
                                              const DescriptorCopy& copy) {
    const auto device = heldDevice();
    const std::optional<int> descriptor = device ? device->descriptor() : std::nullopt;
    // Bytes round up to whole sectors: 1000 bytes need 2 sectors.
    const std::uint64_t sectors = bytes / kSectorSize + (bytes % kSectorSize != 0 ? 1 : 0);
    // Beyond the sectors the source holds (a partial last sector of an image, say) the ordinary
    // read decides what is saved.
    if (!descriptor || bytes == 0 || lba > sectorCount_ || sectors > sectorCount_ - lba ||
        goneAt_.load() != kAnswering) {
        return 0;
    }
    // The copier's count is capped at bytes, so a copier that reports more never makes the caller
    // believe more than was asked for was copied.
    return std::min(copy(*descriptor, lba * kSectorSize, bytes), bytes);
}

std::optional<std::uint64_t> DeviceSectorSource::stoppedAnsweringAt() const {
    const std::uint64_t at = goneAt_.load();
    // kAnswering, the largest 64-bit value, marks a device that has not been found gone.
    return at == kAnswering ? std::nullopt : std::optional<std::uint64_t>(at);
}

}  // namespace qvx
