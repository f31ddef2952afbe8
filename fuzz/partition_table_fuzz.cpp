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
    for (const auto& entry : entries) {
        require(entry.startSector <= entry.endSector);
    }
    // The master boot record, a boot sector per primary entry, then per extended record the
    // record and a boot sector per logical entry; each asked for twice when it fails.
    require(disk.readRequests() <= 2 * (1 + 4 + qvx::kMaxExtendedRecords * 5));
    return 0;
}
