// Disks laid out part by part for the reassembly tests, and a picture search over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/signature_table.h"
#include "carving_fixtures.h"
#include "core/memory_sector_source.h"

namespace qvx::test {

using Bytes = std::vector<std::byte>;

// A disk laid out part by part, each part starting at a sector boundary.
class DiskLayout {
  public:
    // Adds `bytes` at the next sector boundary; returns its first sector.
    std::uint64_t add(const Bytes& bytes) {
        const std::uint64_t first = disk_.size() / kSectorSize;
        disk_.insert(disk_.end(), bytes.begin(), bytes.end());
        disk_.resize((disk_.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
        return first;
    }
    const Bytes& bytes() const { return disk_; }

  private:
    Bytes disk_;
};

inline std::vector<FinishedPicture> carve(const Bytes& disk, bool thorough) {
    SignatureTable general;
    SignatureTable thoroughTable;
    EXPECT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, general));
    EXPECT_TRUE(loadSignatureTableBesideExecutable(kThoroughTableFile, thoroughTable));
    MemorySectorSource source(disk);
    test::RecordingSink sink;
    runPictureSearch(source, {0, disk.size() / kSectorSize}, general,
                     thorough ? &thoroughTable : nullptr, sink, silentObserver());
    return std::move(sink.pictures);
}

inline Bytes kept(const FinishedPicture& picture) {
    const std::size_t length = std::min(picture.length.value_or(0), picture.bytes.size());
    return Bytes(picture.bytes.begin(), picture.bytes.begin() + static_cast<long>(length));
}

inline const FinishedPicture* pictureAt(const std::vector<FinishedPicture>& pictures,
                                        std::uint64_t sector) {
    for (const auto& picture : pictures) {
        if (picture.firstSector == sector) {
            return &picture;
        }
    }
    return nullptr;
}

inline Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(std::min(to, bytes.size())));
}

}  // namespace qvx::test
