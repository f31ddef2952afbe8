// Reads a disk's partition table (the master boot record and the chain of extended boot
// records behind it) into the list of FAT16, FAT32 and NTFS partitions the user can pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "partitions/disk_partition_table.h"

namespace qvx {

struct PartitionTableReading {
    DiskPartitionTable table;
    // Sector 0 carried 0x55 at 510 or 0xAA at 511; without it nothing else was read.
    bool signatureFound = false;
    // A primary entry started within kEndMargin sectors of the disk's end (or beyond it): the
    // reading stopped there, keeping what it had accepted, and the unreadable-partition-table
    // notice should act.
    bool corrupted = false;
    // The partition to select by default: the first one the master boot record gave.
    std::optional<std::size_t> firstPartition;
    // Sectors of the table (records, boot sectors) that could not be read; they read as zeros.
    UnreadableSectors unreadable;

    // Set whenever a partition was accepted; when it stays false the wizard searches for lost
    // partitions.
    bool partitionFound() const { return !table.empty(); }
};

// A primary partition must start at least this many sectors before the disk's end.
inline constexpr std::uint64_t kEndMargin = 0x6000;

// Extended boot records followed at most, whatever the chain says.
inline constexpr std::size_t kMaxExtendedRecords = 1024;

// Reads through `source`; its sector count is the disk size the primary entries are checked
// against (0, "unknown", skips that check). Unreadable sectors read as zeros.
PartitionTableReading readPartitionTable(SectorSource& source);

}  // namespace qvx
