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
    // The table cannot be taken as it stands, and the unreadable-partition-table notice should
    // act: a primary entry started too close to the disk's end (startTooCloseToEnd), or a
    // listed partition reaches past the disk's end (its entry's endsPastDisk).
    bool corrupted = false;
    // A primary entry started within endMargin() sectors of the disk's end, or beyond it: the
    // reading stopped there, keeping what it had accepted.
    bool startTooCloseToEnd = false;
    // The list reached DiskPartitionTable::kMaxPartitions with table entries left unread.
    bool listCut = false;
    // The partition to select by default: the first one the master boot record gave.
    std::optional<std::size_t> firstPartition;
    // Sectors of the table (records, boot sectors) that could not be read; they read as zeros.
    UnreadableSectors unreadable;

    // Set whenever a partition was accepted; when it stays false the wizard searches for lost
    // partitions.
    bool partitionFound() const { return !table.empty(); }
};

// A primary partition must start at least this many sectors before the disk's end...
inline constexpr std::uint64_t kEndMargin = 0x6000;
// ...as long as that is a small share of the disk: on a smaller disk (an 8 MiB card is 16,384
// sectors) every partition starts within 0x6000 sectors of the end, and the margin shrinks to
// this share of the disk.
inline constexpr std::uint64_t kEndMarginShare = 8;

// The margin for a disk of `diskSectors`; 0 when the size is unknown.
constexpr std::uint64_t endMargin(std::uint64_t diskSectors) {
    return diskSectors / kEndMarginShare < kEndMargin ? diskSectors / kEndMarginShare : kEndMargin;
}

// Extended boot records followed at most, whatever the chain says.
inline constexpr std::size_t kMaxExtendedRecords = 1024;

// Reads through `source`; its sector count is the disk size the primary entries are checked
// against (0, "unknown", skips that check). Unreadable sectors read as zeros.
PartitionTableReading readPartitionTable(SectorSource& source);

}  // namespace qvx
