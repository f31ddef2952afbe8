// What engine steps read from: the sectors of one disk (or image), through the sector reader.
//
// Every search (carving, partitions, file systems) reads through this interface, so the same
// engine runs on a device, an image file or bytes in memory (tests, fuzzers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace qvx {

inline constexpr std::uint32_t kSectorSize = 512;

class SectorSource {
  public:
    virtual ~SectorSource() = default;

    // Reads `count` sectors from `lba` into `buffer` (at least count * 512 bytes), in sector
    // order. Nonzero when the whole run was read in one request. After a failed run every
    // sector that can be read on its own has been read; the others read as zeros.
    virtual std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                                     std::span<std::byte> buffer) = 0;

    // Number of sectors the source holds; 0 when it cannot be told.
    virtual std::uint64_t sectorCount() const = 0;

    // Keeps the source ready for the many reads of a search while the result lives; a search
    // holds it from its first read to its last. Null when there is nothing to keep.
    virtual std::shared_ptr<void> hold() { return nullptr; }
};

}  // namespace qvx
