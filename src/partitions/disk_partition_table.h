// The partitions listed for one disk: what the table reading accepted and what the lost
// partition search added, in the order they were found, numbered from 1 in their labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "partitions/partition_entry.h"

namespace qvx {

class DiskPartitionTable {
  public:
    // Labels and slots are numbered up to here; the table reading and the search stop adding
    // once it is reached.
    static constexpr std::size_t kMaxPartitions = 26;

    // Appends a partition labelled with the next number. False, and nothing changes, when the
    // table is full.
    bool append(PartitionFileSystem fileSystem, std::uint64_t startSector, std::uint64_t endSector,
                PartitionOrigin origin, bool endsPastDisk = false);

    // True when a listed partition starts at `startSector`, whatever its size or file system:
    // one boot sector is one volume, however the table and the boot sector measure it.
    bool listsStart(std::uint64_t startSector) const;

    // True when `sector` lies inside a listed partition of this file system and length: the
    // sector is that volume's backup boot sector (FAT32 keeps one a few sectors in, NTFS one
    // in its last sector), not the start of another partition.
    bool holdsBackupAt(PartitionFileSystem fileSystem, std::uint64_t sector,
                       std::uint64_t sectorCount) const;

    bool full() const { return entries_.size() >= kMaxPartitions; }
    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<PartitionEntry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

  private:
    std::vector<PartitionEntry> entries_;
};

}  // namespace qvx
