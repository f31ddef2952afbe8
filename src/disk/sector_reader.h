// The one road by which the system reads a disk: whole 512-byte sectors by 64-bit LBA, from a
// block device or a disk image file, always opened read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/error.h"
#include "core/sector_source.h"

namespace qvx {

class SectorReader {
  public:
    // Reads `count` sectors starting at `lba` from `deviceName` into `buffer` (at least
    // count * 512 bytes). The device is opened read-only inside the call and closed before it
    // returns. Returns 1 when the whole run was read in one request, 0 otherwise; after a
    // failed run the run is re-read sector by sector, so every readable sector holds its data.
    std::int32_t ReadSectors(const std::string& deviceName, std::uint64_t lba, std::uint32_t count,
                             std::byte* buffer) const;

    // Opens `deviceName` read-only and closes it again, to tell a caller in plain words why a
    // device cannot be read (missing, no permission, ...). Reads nothing.
    static Status probe(const std::string& deviceName);

    // Size in bytes of a block device or image file.
    static Result<std::uint64_t> sizeInBytes(const std::string& deviceName);
};

// A SectorSource over one device or image, read through a SectorReader.
class DeviceSectorSource final : public SectorSource {
  public:
    DeviceSectorSource(const SectorReader& reader, std::string deviceName,
                       std::uint64_t sectorCount)
        : reader_(reader), deviceName_(std::move(deviceName)), sectorCount_(sectorCount) {}

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override;
    std::uint64_t sectorCount() const override { return sectorCount_; }
    const std::string& deviceName() const { return deviceName_; }

  private:
    const SectorReader& reader_;
    std::string deviceName_;
    std::uint64_t sectorCount_;
};

}  // namespace qvx
