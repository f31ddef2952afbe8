// What engine steps read from: the sectors of one disk (or image), through the sector reader.
//
// Every search (carving, partitions, file systems) reads through this interface, so the same
// engine runs on a device, an image file or bytes in memory (tests, fuzzers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "core/unreadable_sectors.h"

namespace qvx {

inline constexpr std::uint32_t kSectorSize = 512;

// Copies bytes straight from a source's read-only descriptor, in the kernel: `bytes` bytes from
// byte `offset` of `descriptor`. Gives how many it copied; fewer when the copy stopped at an
// error (the rest is then read the ordinary way, which notes what cannot be read).
using DescriptorCopy =
    std::function<std::uint64_t(int descriptor, std::uint64_t offset, std::uint64_t bytes)>;

class SectorSource {
  public:
    virtual ~SectorSource() = default;

    // Reads `count` sectors from `lba` into `buffer` (at least count * 512 bytes), in sector
    // order. Nonzero when the whole run was read in one request. After a failed run every
    // sector that can be read on its own has been read; the others read as zeros.
    virtual std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                                     std::span<std::byte> buffer) = 0;

    // Reads like readSectors and adds to `unreadable` every sector of the run that could not
    // be read (it reads as zeros). This default learns them by asking again for a failed run
    // one sector at a time; a source that already knows which sectors failed overrides it.
    virtual std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                           std::span<std::byte> buffer,
                                           UnreadableSectors& unreadable);

    // The first sector of the read that found the device gone (a card pulled out of its
    // reader, a disk dropped off its bus): from then on every read fails, and searches end
    // instead of asking for each of the remaining sectors on its own. Nothing while it answers.
    virtual std::optional<std::uint64_t> stoppedAnsweringAt() const { return std::nullopt; }

    // Hands `copy` the descriptor and offset of the first `bytes` bytes from sector `lba`, when
    // the source reads them from a plain file or device, and gives what it copied. Only sectors
    // the source holds are offered. 0 (nothing copied: read the sectors instead) from a source
    // that has no such descriptor, as this default.
    virtual std::uint64_t copySectors(std::uint64_t /*lba*/, std::uint64_t /*bytes*/,
                                      const DescriptorCopy& /*copy*/) {
        return 0;
    }

    // Number of sectors the source holds; 0 when it cannot be told.
    virtual std::uint64_t sectorCount() const = 0;

    // Keeps the source ready for the many reads of a search while the result lives; a search
    // holds it from its first read to its last. Null when there is nothing to keep.
    virtual std::shared_ptr<void> hold() { return nullptr; }
};

}  // namespace qvx
