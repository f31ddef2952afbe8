// The one road by which the system reads a disk: whole 512-byte sectors by 64-bit LBA, from a
// block device or a disk image file, always opened read-only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/error.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "disk/device_opener.h"
#include "disk/reader_context.h"

namespace qvx {

// The device read instead of the given one when the chosen disk is the floppy drive.
inline constexpr const char* kFloppyDevice = "/dev/fd0";

class SectorReader {
  public:
    // A reader over the program's context.
    SectorReader() : context_(ReaderContext::process()) {}
    explicit SectorReader(const ReaderContext& context) : context_(context) {}

    // Reads `count` sectors starting at `lba` from `deviceName` into `buffer` (at least
    // count * 512 bytes), in sector order. Returns nonzero when the whole run was read in one
    // request (1 on the device road; the library's own value on the legacy road), 0 otherwise.
    // After a failed run the context's notice is offered the run and the run is re-read
    // sector by sector, so every sector that can be read alone holds its data; the others
    // read as zeros (so do all of them when the device cannot be opened). The device is opened
    // read-only inside the call and closed before it returns; no state is kept between calls.
    //
    // On the legacy road the disk number behind `deviceName` comes from the context's
    // PhysicalDriveNames. Only disks 0 to 3 have BIOS drive numbers: a read of disks 4 to 9,
    // or of a device the table does not hold, reads nothing and returns 0.
    //
    // When `unreadable` is given, the sectors that read as zeros because they could not be
    // read are noted in it.
    //
    // Any number of calls may run at once, from any threads: the device road reads by offset
    // (no file position is shared between reads), and the legacy road's calls into the
    // library take turns.
    std::int32_t ReadSectors(const std::string& deviceName, std::uint64_t lba, std::uint32_t count,
                             std::byte* buffer, UnreadableSectors* unreadable = nullptr) const;

    // Reads like ReadSectors, from `device`, which keepOpen(deviceName) opened: nothing is
    // opened or closed.
    std::int32_t ReadSectorsFrom(OpenDevice& device, const std::string& deviceName,
                                 std::uint64_t lba, std::uint32_t count, std::byte* buffer,
                                 UnreadableSectors* unreadable = nullptr) const;

    const ReaderContext& context() const { return context_; }

    // Opens the device that reads of `deviceName` go to, read-only, and keeps it open while
    // the result lives. A search holds it from its first read to its last and reads through
    // it with ReadSectorsFrom: one request per read instead of an open, a read and a close,
    // and a block device's page cache (which the kernel drops at the device's last close) and
    // read-ahead kept from one read to the next. Null on the legacy road, which opens
    // nothing, and when the device cannot be opened (the reads then fail on their own).
    std::unique_ptr<OpenDevice> keepOpen(const std::string& deviceName) const;

    // Opens `deviceName` read-only and closes it again, to tell a caller in plain words why a
    // device cannot be read (missing, no permission, not a disk). Reads nothing.
    static Status probe(const std::string& deviceName,
                        const DeviceOpener& opener = DeviceOpener::system());

    // Size and geometry of a block device or image file, as the device reports them.
    static Result<DeviceGeometry> geometry(const std::string& deviceName,
                                           const DeviceOpener& opener = DeviceOpener::system());

    // Size in bytes of a block device or image file.
    static Result<std::uint64_t> sizeInBytes(const std::string& deviceName,
                                             const DeviceOpener& opener = DeviceOpener::system());

  private:
    // The device that the device road reads for `deviceName`.
    std::string devicePath(const std::string& deviceName) const;
    std::int32_t readFromDevice(const std::string& deviceName, std::uint64_t lba,
                                std::uint32_t count, std::byte* buffer,
                                UnreadableSectors* unreadable) const;
    std::int32_t readThroughLibrary(const std::string& deviceName, std::uint64_t lba,
                                    std::uint32_t count, std::byte* buffer,
                                    UnreadableSectors* unreadable) const;

    const ReaderContext& context_;
};

// A SectorSource over one device or image, read through a SectorReader.
//
// While a search holds it, every read goes to the descriptor the hold opened (a read costs
// one request, no open and close around it); outside a hold each read opens and closes the
// device, as the sector reader does. Reads may come from several threads at once.
class DeviceSectorSource final : public SectorSource {
  public:
    DeviceSectorSource(const SectorReader& reader, std::string deviceName,
                       std::uint64_t sectorCount)
        : reader_(reader), deviceName_(std::move(deviceName)), sectorCount_(sectorCount) {}
    DeviceSectorSource(const DeviceSectorSource&) = delete;
    DeviceSectorSource& operator=(const DeviceSectorSource&) = delete;

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override;
    // The reader's own sector-by-sector pass after a failed run tells which sectors failed;
    // nothing is read a second time.
    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override;
    // Where a read through a held descriptor found the device gone.
    std::optional<std::uint64_t> stoppedAnsweringAt() const override;
    // Offers the held descriptor, while a hold lives and the device answers.
    std::uint64_t copySectors(std::uint64_t lba, std::uint64_t bytes,
                              const DescriptorCopy& copy) override;
    std::uint64_t sectorCount() const override { return sectorCount_; }
    // Holds overlap freely: while one lives, the next one shares its descriptor.
    std::shared_ptr<void> hold() override;
    const std::string& deviceName() const { return deviceName_; }

  private:
    std::int32_t read(std::uint64_t lba, std::uint32_t count, std::span<std::byte> buffer,
                      UnreadableSectors* unreadable);
    std::shared_ptr<OpenDevice> heldDevice() const;

    const SectorReader& reader_;
    std::string deviceName_;
    std::uint64_t sectorCount_;
    mutable std::mutex heldMutex_;
    std::weak_ptr<OpenDevice> held_;
    static constexpr std::uint64_t kAnswering = ~std::uint64_t{0};
    std::atomic<std::uint64_t> goneAt_{kAnswering};
};

}  // namespace qvx
