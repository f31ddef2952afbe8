// The file allocation table of one volume, held in memory, and the bounded walks over it.
// Pure: built from the FAT's bytes, it never reads a disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "partitions/partition_entry.h"

namespace qvx::fat {

// Why a chain walk ended.
enum class ChainEnd {
    EndMark,       // an end-of-chain value: the chain is whole
    Free,          // an entry of 0: the chain was cut (deleted file, emptied FAT)
    OutOfVolume,   // a next cluster outside the volume, a bad-cluster mark or a reserved value
    Loop,          // a cluster seen before in the same chain
    LimitReached,  // as many clusters as the caller asked for
    NoTable,       // the FAT was not read (unknown location)
};

struct Chain {
    std::vector<std::uint32_t> clusters;  // starts with the first cluster when it is inside
    ChainEnd end = ChainEnd::EndMark;
};

class FatTable {
  public:
    FatTable() = default;
    // `bytes`: the FAT from its first sector (as much as was read); `clusterCount`: the
    // volume's data clusters, numbered 2 .. clusterCount + 1.
    FatTable(PartitionFileSystem fileSystem, std::vector<std::byte> bytes,
             std::uint64_t clusterCount);

    bool loaded() const { return !bytes_.empty(); }
    std::uint64_t clusterCount() const { return clusterCount_; }
    bool inVolume(std::uint64_t cluster) const {
        return cluster >= 2 && cluster - 2 < clusterCount_;
    }

    // The entry of `cluster` (FAT32: the low 28 bits); 0 for clusters the bytes do not hold.
    std::uint32_t entry(std::uint32_t cluster) const;
    bool isFree(std::uint32_t cluster) const { return inVolume(cluster) && entry(cluster) == 0; }

    // Follows the chain from `first` for at most `maxClusters` clusters (and never more than
    // the volume holds), ending at a loop or anything that is not a cluster of the volume.
    Chain follow(std::uint32_t first, std::uint64_t maxClusters) const;

  private:
    bool isEndMark(std::uint32_t value) const;

    PartitionFileSystem fileSystem_ = PartitionFileSystem::Fat16;
    std::vector<std::byte> bytes_;
    std::uint64_t clusterCount_ = 0;
};

}  // namespace qvx::fat
