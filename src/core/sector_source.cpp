#include "core/sector_source.h"

#include <algorithm>

namespace qvx {

std::int32_t SectorSource::readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                             std::span<std::byte> buffer,
                                             UnreadableSectors& unreadable) {
    const std::int32_t whole = readSectors(lba, count, buffer);
    if (whole != 0 || buffer.size() < std::size_t{count} * kSectorSize) {
        return whole;
    }
    // A device that is gone fails every sector again, each after its own timeout.
    if (stoppedAnsweringAt()) {
        std::fill_n(buffer.begin(), std::size_t{count} * kSectorSize, std::byte{0});
        return whole;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto one = buffer.subspan(std::size_t{i} * kSectorSize, kSectorSize);
        if (readSectors(lba + i, 1, one) == 0) {
            unreadable.add(lba + i);
        }
    }
    return whole;
}

}  // namespace qvx
