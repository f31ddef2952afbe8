#include "disk/tallied_source.h"

#include <algorithm>

namespace qvx {

std::int32_t TalliedSource::readSectors(std::uint64_t lba, std::uint32_t count,
                                        std::span<std::byte> buffer) {
    const std::int32_t whole = inner_.readSectors(lba, count, buffer);
    // A failed run may have been read in part; without the failed sectors named, none counts.
    note(lba, count, whole != 0 ? count : 0);
    return whole;
}

std::int32_t TalliedSource::readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                              std::span<std::byte> buffer,
                                              UnreadableSectors& unreadable) {
    // A tally of this run alone: the caller's counts a sector it noted before only once.
    UnreadableSectors failed;
    const std::int32_t whole = inner_.readSectorsNoting(lba, count, buffer, failed);
    unreadable.merge(failed);
    std::uint64_t read = count;
    if (whole == 0) {
        // A device that is gone names no sector of the run: nothing of it was read.
        read = inner_.stoppedAnsweringAt() ? 0
                                           : count - std::min<std::uint64_t>(failed.count(), count);
    }
    note(lba, count, read);
    return whole;
}

std::uint64_t TalliedSource::copySectors(std::uint64_t lba, std::uint64_t bytes,
                                         const DescriptorCopy& copy) {
    const std::uint64_t copied = inner_.copySectors(lba, bytes, copy);
    const std::uint64_t sectors =
        copied == bytes ? (bytes + kSectorSize - 1) / kSectorSize : copied / kSectorSize;
    if (sectors != 0) {
        note(lba, sectors, sectors);
    }
    return copied;
}

void TalliedSource::note(std::uint64_t lba, std::uint64_t count, std::uint64_t read) {
    asked_.fetch_add(count);
    read_.fetch_add(read);
    const std::uint64_t end = lba + count;
    std::uint64_t reached = reached_.load();
    while (end > reached && !reached_.compare_exchange_weak(reached, end)) {
    }
}

}  // namespace qvx
