// The lost-partition search after the table reading, as the wizard runs them, over a disk of
// up to 2^18 sectors, standard or deep, stopped after any number of reads.
#include <set>

#include "folded_disk.h"
#include "partitions/lost_partition_search.h"
#include "partitions/partition_table_reader.h"
#include "stop_after_reads.h"

using qvx::fuzz::require;

namespace {

constexpr std::size_t kRequestSize = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan input = qvx::fuzz::inputBytes(data, size);
    const qvx::ByteSpan request = input.first(std::min(size, kRequestSize));
    qvx::fuzz::FoldedDisk disk(input.subspan(request.size()), std::uint64_t{1} << 18);
    qvx::fuzz::StopAfterReads source(disk, qvx::u8(request, 3));

    qvx::PartitionSearchRequest search;
    search.geometry = {0, qvx::u8(request, 0), qvx::u8(request, 1)};
    search.deep = (qvx::u8(request, 2) & 1) != 0;

    qvx::DiskPartitionTable table = qvx::readPartitionTable(disk).table;
    const std::size_t listedBefore = table.count();
    const std::uint64_t requestsAfterGoneBefore = disk.requestsAfterGone();
    std::size_t reported = 0;
    const auto outcome =
        qvx::searchLostPartitions(source, search, table, qvx::silentObserver(), source.token(),
                                  [&](const qvx::PartitionEntry&) { ++reported; });

    require(outcome.found == table.count() - listedBefore);
    // A disk that stops answering ends the search at the read that found it gone (the table
    // reading before may have found it gone already: then the search's first read ends it).
    require(disk.requestsAfterGone() - requestsAfterGoneBefore <= 1);
    require(outcome.stopped || !disk.stoppedAnsweringAt() ||
            outcome.unreadable.stoppedAnsweringAt() == disk.stoppedAnsweringAt());
    require(reported == outcome.found);
    require(table.count() <= qvx::DiskPartitionTable::kMaxPartitions);
    require(outcome.tableFull == table.full() || outcome.stopped);
    // Every start listed once; every added partition has sectors and lies within the disk
    // (when its size is known).
    std::set<std::uint64_t> starts;
    for (std::size_t i = 0; i < table.count(); ++i) {
        const auto& entry = table.entries()[i];
        require(starts.insert(entry.startSector).second || i < listedBefore);
        if (i >= listedBefore) {
            require(entry.startSector < entry.endSector);
            require(disk.sectorCount() == 0 || entry.endSector <= disk.sectorCount());
        }
    }
    return 0;
}
