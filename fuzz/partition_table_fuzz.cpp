// The partition table reading: the master boot record, the boot sectors its entries point at
// and the chain of extended boot records, over a disk of up to 2^40 sectors.
#include "folded_disk.h"
#include "partitions/partition_table_reader.h"

using qvx::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvx::fuzz::FoldedDisk disk(qvx::fuzz::inputBytes(data, size), std::uint64_t{1} << 40);
    const qvx::PartitionTableReading reading = qvx::readPartitionTable(disk);

    const auto& entries = reading.table.entries();
    require(entries.size() <= qvx::DiskPartitionTable::kMaxPartitions);
    require(!reading.firstPartition || *reading.firstPartition < entries.size());
    require(reading.signatureFound || entries.empty());
    bool pastEnd = false;
    for (const auto& entry : entries) {
        require(entry.startSector <= entry.endSector);
        // Flagged exactly when it reaches past the disk (a disk of unknown size bounds
        // nothing), and then the table counts as damaged.
        const std::uint64_t diskSectors = disk.sectorCount();
        require(entry.endsPastDisk == (diskSectors != 0 && entry.endSector > diskSectors));
        pastEnd = pastEnd || entry.endsPastDisk;
    }
    require(!pastEnd || reading.corrupted);
    require(!reading.listCut || entries.size() == qvx::DiskPartitionTable::kMaxPartitions);
    // The master boot record, a boot sector per primary entry, then per extended record the
    // record and a boot sector per logical entry; each asked for twice when it fails.
    require(disk.readRequests() <= 2 * (1 + 4 + qvx::kMaxExtendedRecords * 5));
    return 0;
}
