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
#include "jpeg_fixture_files.h"

namespace qvx::test {

using Bytes = std::vector<std::byte>;

// A disk laid out part by part, each part starting at a block boundary (a sector, or a
// cluster of `blockBytes`).
class DiskLayout {
  public:
    explicit DiskLayout(std::size_t blockBytes = kSectorSize) : block_(blockBytes) {}

    // Adds `bytes` at the next block boundary; returns its first sector.
    std::uint64_t add(const Bytes& bytes) {
        const std::uint64_t first = disk_.size() / kSectorSize;
        disk_.insert(disk_.end(), bytes.begin(), bytes.end());
        disk_.resize((disk_.size() + block_ - 1) / block_ * block_);
        return first;
    }
    const Bytes& bytes() const { return disk_; }

  private:
    std::size_t block_;
    Bytes disk_;
};

inline Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(std::min(to, bytes.size())));
}

// One part of a disk: blocks [from, to) of a picture (to = 0: up to its end), or filler.
struct Part {
    int picture = -1;  // index into the pictures laid out; -1 for filler
    std::size_t from = 0;
    std::size_t to = 0;
    Filler filler = Filler::Zeros;
    std::size_t fillerBlocks = 0;
};

inline Part piece(int picture, std::size_t from, std::size_t to = 0) {
    return {picture, from, to, Filler::Zeros, 0};
}
inline Part gap(Filler filler, std::size_t blocks) {
    return {-1, 0, 0, filler, blocks};
}
inline Part whole(int picture) {
    return piece(picture, 0);
}

// Pictures `a` and `b` cut into `count` pieces each, stored alternately: a1 b1 a2 b2 ...
inline std::vector<Part> interleaved(int a, int b, std::size_t aBlocks, std::size_t bBlocks,
                                     std::size_t count) {
    std::vector<Part> parts;
    for (std::size_t i = 0; i < count; ++i) {
        const bool lastOne = i + 1 == count;
        parts.push_back(piece(a, i * aBlocks, lastOne ? 0 : (i + 1) * aBlocks));
        parts.push_back(piece(b, i * bBlocks, lastOne ? 0 : (i + 1) * bBlocks));
    }
    return parts;
}

// The parts laid out one after another in blocks of `blockBytes`; the first sector of each
// picture's first block is noted in `firstSectors`.
inline void layOut(DiskLayout& layout, const std::vector<Part>& parts,
                   const std::vector<Bytes>& pictures, std::size_t blockBytes,
                   std::vector<std::uint64_t>& firstSectors) {
    firstSectors.resize(pictures.size());
    std::uint32_t seed = 1;
    for (const Part& part : parts) {
        if (part.picture < 0) {
            layout.add(fillerBytes(part.filler, part.fillerBlocks * blockBytes, seed++));
            continue;
        }
        const Bytes& bytes = pictures[static_cast<std::size_t>(part.picture)];
        const std::size_t to = part.to == 0 ? bytes.size() : part.to * blockBytes;
        ASSERT_LT(part.from * blockBytes, to);
        ASSERT_LE(to, bytes.size());
        const std::uint64_t at = layout.add(slice(bytes, part.from * blockBytes, to));
        if (part.from == 0) {
            firstSectors[static_cast<std::size_t>(part.picture)] = at;
        }
    }
}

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

// What a search over pictures stored in pieces must find: every picture it calls complete is
// one that was stored, and picture i (first sector `firstSectors[i]`) comes back byte for byte
// from `pieces[i]` pieces (1: it was whole), or stays incomplete where `pieces[i]` is 0.
inline void expectJoinedOrIncomplete(const std::vector<FinishedPicture>& found,
                                     const std::vector<Bytes>& pictures,
                                     const std::vector<std::uint64_t>& firstSectors,
                                     const std::vector<std::size_t>& pieces) {
    for (const FinishedPicture& picture : found) {
        if (picture.complete) {
            EXPECT_NE(std::find(pictures.begin(), pictures.end(), kept(picture)), pictures.end())
                << "wrongly joined: " << picture.name;
        }
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i);
        const FinishedPicture* picture = pictureAt(found, firstSectors[i]);
        ASSERT_NE(picture, nullptr);
        if (pieces[i] == 0) {
            EXPECT_FALSE(picture->complete);
            continue;
        }
        EXPECT_TRUE(picture->complete);
        EXPECT_EQ(kept(*picture), pictures[i]);
        EXPECT_EQ(std::max<std::size_t>(picture->pieces.size(), 1), pieces[i]);
    }
}

// The pictures laid out as `parts` in sectors, eight zero sectors after them, searched and
// checked as expectJoinedOrIncomplete does.
inline void expectSearchJoins(const std::vector<Part>& parts, const std::vector<Bytes>& pictures,
                              const std::vector<std::size_t>& pieces) {
    DiskLayout layout;
    std::vector<std::uint64_t> firstSectors;
    layOut(layout, parts, pictures, kSectorSize, firstSectors);
    layout.add(Bytes(8 * kSectorSize, std::byte{0}));
    expectJoinedOrIncomplete(carve(layout.bytes(), false), pictures, firstSectors, pieces);
}

}  // namespace qvx::test
