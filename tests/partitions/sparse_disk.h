// Test disks for the partition steps: a disk of any size that stores only the sectors a test
// writes (the rest read as zeros), with sectors that fail like bad ones, and writers for the
// few bytes of partition tables and boot sectors the readers look at.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string_view>

#include "core/sector_source.h"

namespace qvx::test {

class SparseDisk final : public SectorSource {
  public:
    explicit SparseDisk(std::uint64_t sectors) : sectors_(sectors) {}

    // The stored sector, created zeroed on first use.
    std::span<std::byte> sector(std::uint64_t lba) { return stored_[lba]; }
    void makeUnreadable(std::uint64_t lba) { unreadable_.insert(lba); }

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override;
    // Knows which sectors failed, as the sector reader does: one request per run.
    std::int32_t readSectorsNoting(std::uint64_t lba, std::uint32_t count,
                                   std::span<std::byte> buffer,
                                   UnreadableSectors& unreadable) override;
    std::uint64_t sectorCount() const override { return sectors_; }

    std::size_t runsRead() const { return runsRead_; }
    std::size_t sectorsRead() const { return sectorsRead_; }

  private:
    std::int32_t read(std::uint64_t lba, std::uint32_t count, std::span<std::byte> buffer,
                      UnreadableSectors* unreadable);

    std::uint64_t sectors_;
    std::map<std::uint64_t, std::array<std::byte, kSectorSize>> stored_;
    std::set<std::uint64_t> unreadable_;
    std::size_t runsRead_ = 0;
    std::size_t sectorsRead_ = 0;
};

// One 16-byte entry of a master or extended boot record (slot 0..3); only the fields the
// readers use.
void writeTableEntry(std::span<std::byte> record, std::size_t slot, std::uint8_t type,
                     std::uint32_t start, std::uint32_t count);
void writeSignature(std::span<std::byte> sector, std::uint8_t at510 = 0x55,
                    std::uint8_t at511 = 0xAA);

// Boot sectors as the formatting tools write them, reduced to the fields that matter here;
// each ends with 0x55 0xAA.
void writeFat32BootSector(std::span<std::byte> sector, std::uint32_t totalSectors);
void writeFat16BootSector(std::span<std::byte> sector, std::uint16_t totalSectors16,
                          std::uint32_t totalSectors32);
void writeNtfsBootSector(std::span<std::byte> sector, std::uint64_t totalSectors);
void writeText(std::span<std::byte> sector, std::size_t offset, std::string_view text);

}  // namespace qvx::test
