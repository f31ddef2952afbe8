/*
 * Implements SparseDisk, an in-memory disk for the partition tests, and helpers that write table
 * entries, signatures, text and minimal FAT32, FAT16 and NTFS boot sectors into a sector. Both
 * read entry points go through read, which counts calls and sectors. It zero-fills sectors past
 * the end or marked unreadable, copies stored sectors, and gives zeros for sectors never written.
 */
#include "partitions/sparse_disk.h"

#include "fixtures/mbr_writer.h"

#include <algorithm>
#include <cstring>

namespace qvx::test {

namespace {

// Writes the low width bytes of value least significant first, e.g. 0x1234 with width 2 gives 0x34
// then 0x12; higher bytes are dropped.
void writeLittleEndian(std::span<std::byte> bytes, std::size_t offset, std::uint64_t value,
                       std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace

std::int32_t SparseDisk::readSectors(std::uint64_t lba, std::uint32_t count,
                                     std::span<std::byte> buffer) {
    return read(lba, count, buffer, nullptr);
}

std::int32_t SparseDisk::readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                           std::span<std::byte> buffer,
                                           UnreadableSectors& unreadable) {
    return read(lba, count, buffer, &unreadable);
}

std::int32_t SparseDisk::read(std::uint64_t lba, std::uint32_t count, std::span<std::byte> buffer,
                              UnreadableSectors* unreadable) {
    // Grows by one per call whatever count is; the reader test's expected run total relies on
    // this.
    ++runsRead_;
    sectorsRead_ += count;
    bool whole = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t sector = lba + i;
        auto out = buffer.subspan(std::size_t{i} * kSectorSize, kSectorSize);
        // A sector at or past sectors_ is handled like a marked unreadable one: it is zeroed and,
        // when a list was passed, added to it.
        if (sector >= sectors_ || unreadable_.count(sector) != 0) {
            std::fill(out.begin(), out.end(), std::byte{0});
            whole = false;
            if (unreadable != nullptr) {
                unreadable->add(sector);
            }
            continue;
        }
        const auto stored = stored_.find(sector);
        if (stored == stored_.end()) {
            std::fill(out.begin(), out.end(), std::byte{0});
        } else {
            std::memcpy(out.data(), stored->second.data(), kSectorSize);
        }
    }
    // Returns 1 only when every sector in the range was readable; one bad sector gives 0 even
    // though the rest of the buffer is filled.
    return whole ? 1 : 0;
}

void writeTableEntry(std::span<std::byte> record, std::size_t slot, std::uint8_t type,
                     std::uint32_t start, std::uint32_t count) {
    MbrEntry entry;
    entry.type = type;
    entry.firstLba = start;
    entry.sectorCount = count;
    // Fields other than type, start and count keep MbrEntry's defaults.
    writeMbrEntry(record, slot, entry);
}

void writeSignature(std::span<std::byte> sector, std::uint8_t at510, std::uint8_t at511) {
    sector[510] = std::byte{at510};
    sector[511] = std::byte{at511};
}

void writeText(std::span<std::byte> sector, std::size_t offset, std::string_view text) {
    std::memcpy(sector.data() + offset, text.data(), text.size());
}

// The label texts sit where the reader test places them: 82 for FAT32, 54 for FAT16, 3 for NTFS.
void writeFat32BootSector(std::span<std::byte> sector, std::uint32_t totalSectors) {
    writeText(sector, 3, "mkfs.fat");
    writeLittleEndian(sector, 32, totalSectors, 4);
    writeText(sector, 82, "FAT32   ");
    writeSignature(sector);
}

void writeFat16BootSector(std::span<std::byte> sector, std::uint16_t totalSectors16,
                          std::uint32_t totalSectors32) {
    writeText(sector, 3, "mkfs.fat");
    // FAT16 carries both the 16-bit total at 19 and the 32-bit total at 32, so tests can set
    // either one.
    writeLittleEndian(sector, 19, totalSectors16, 2);
    writeLittleEndian(sector, 32, totalSectors32, 4);
    writeText(sector, 54, "FAT16   ");
    writeSignature(sector);
}

void writeNtfsBootSector(std::span<std::byte> sector, std::uint64_t totalSectors) {
    writeText(sector, 3, "NTFS    ");
    writeLittleEndian(sector, 40, totalSectors, 8);
    writeSignature(sector);
}

}  // namespace qvx::test
