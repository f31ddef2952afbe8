#include "partitions/partition_table_reader.h"

#include <array>
#include <memory>
#include <set>

#include "core/bytes.h"
#include "core/engine_step.h"
#include "partitions/boot_sector_signs.h"
#include "partitions/whole_disk_volume.h"

namespace qvx {

namespace {

constexpr std::size_t kFirstEntry = 446;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kEntriesPerRecord = 4;

using Sector = std::array<std::byte, kSectorSize>;

struct TableEntry {
    std::uint8_t type;
    std::uint32_t start;  // relative to the record that holds the entry (or the extended base)
    std::uint32_t count;
};

TableEntry entryAt(const Sector& record, std::size_t index) {
    const std::size_t offset = kFirstEntry + index * kEntrySize;
    return {u8(record, offset + 4), le32(record, offset + 8), le32(record, offset + 12)};
}

// Zeros first, so an unreadable sector can never show what an earlier read left behind.
void readInto(SectorSource& source, std::uint64_t lba, Sector& sector,
              UnreadableSectors& unreadable) {
    sector.fill(std::byte{0});
    readRun(source, lba, 1, sector, unreadable);
}

bool startsTooCloseToEnd(std::uint64_t diskSectors, std::uint64_t start) {
    if (diskSectors == 0) {
        return false;
    }
    return start > diskSectors || diskSectors - start < endMargin(diskSectors);
}

class TableReader {
  public:
    explicit TableReader(SectorSource& source) : source_(source) {}

    PartitionTableReading read() {
        readInto(source_, 0, record_, reading_.unreadable);
        reading_.signatureFound = u8(record_, 510) == 0x55 || u8(record_, 511) == 0xAA;
        if (!reading_.signatureFound) {
            return reading_;
        }
        // A card or stick formatted without a table: its boot code would read as entries.
        if (const auto volume = wholeDiskVolume(record_, source_.sectorCount())) {
            reading_.table.append(volume->fileSystem, 0, volume->sectorCount,
                                  PartitionOrigin::WholeDisk);
            reading_.firstPartition = 0;
            return reading_;
        }
        if (readPrimaryEntries()) {
            followExtendedChain();
        }
        return reading_;
    }

  private:
    // False when the table was found corrupted and the reading ends.
    bool readPrimaryEntries() {
        for (std::size_t i = 0; i < kEntriesPerRecord; ++i) {
            const TableEntry entry = entryAt(record_, i);
            if (entry.type == 0) {
                continue;
            }
            if (startsTooCloseToEnd(source_.sectorCount(), entry.start)) {
                reading_.corrupted = true;
                reading_.startTooCloseToEnd = true;
                return false;
            }
            readInto(source_, entry.start, boot_, reading_.unreadable);
            const std::uint8_t type = typeFromBootSector(entry.type, boot_);
            if (const auto fileSystem = listedFileSystem(type, false)) {
                accept(*fileSystem, entry.start, std::uint64_t{entry.start} + entry.count,
                       PartitionOrigin::PrimaryEntry);
                if (reading_.table.count() == 1) {
                    reading_.firstPartition = 0;
                }
            }
            if (isExtendedType(type)) {
                extendedBase_ = entry.start;
            }
        }
        return true;
    }

    // Each record may list partitions in all four slots and link on to the next record; the
    // link is relative to the extended partition's start. A record seen before ends the walk.
    void followExtendedChain() {
        if (!extendedBase_) {
            return;
        }
        std::set<std::uint64_t> visited;
        std::optional<std::uint64_t> link = 0;
        while (link && !reading_.table.full() && visited.size() < kMaxExtendedRecords) {
            const std::uint64_t recordSector = *extendedBase_ + *link;
            if (!visited.insert(recordSector).second) {
                return;
            }
            link.reset();
            readInto(source_, recordSector, record_, reading_.unreadable);
            for (std::size_t i = 0; i < kEntriesPerRecord; ++i) {
                const TableEntry entry = entryAt(record_, i);
                if (entry.type == 0) {
                    continue;
                }
                if (reading_.table.full()) {
                    reading_.listCut = true;  // an entry or a link is left over
                    return;
                }
                if (isExtendedType(entry.type)) {
                    link = entry.start;
                    continue;
                }
                acceptLogical(recordSector, entry);
            }
        }
        reading_.listCut = reading_.listCut || (link && reading_.table.full());
    }

    void acceptLogical(std::uint64_t recordSector, const TableEntry& entry) {
        const std::uint64_t start = recordSector + entry.start;
        readInto(source_, start, boot_, reading_.unreadable);
        const std::uint8_t type = typeFromBootSector(entry.type, boot_);
        if (const auto fileSystem = listedFileSystem(type, true)) {
            accept(*fileSystem, start, start + entry.count, PartitionOrigin::LogicalEntry);
        }
    }

    // Primary or logical, an entry that reaches past the disk is listed flagged: a 2 TiB
    // partition on a 64 MiB card is damage, not a partition to trust.
    void accept(PartitionFileSystem fileSystem, std::uint64_t start, std::uint64_t end,
                PartitionOrigin origin) {
        const std::uint64_t diskSectors = source_.sectorCount();
        const bool pastEnd = diskSectors != 0 && end > diskSectors;
        if (reading_.table.append(fileSystem, start, end, origin, pastEnd) && pastEnd) {
            reading_.corrupted = true;
        }
    }

    SectorSource& source_;
    PartitionTableReading reading_;
    Sector record_{};
    Sector boot_{};
    std::optional<std::uint64_t> extendedBase_;
};

}  // namespace

PartitionTableReading readPartitionTable(SectorSource& source) {
    const std::shared_ptr<void> held = source.hold();
    return TableReader(source).read();
}

}  // namespace qvx
