// Disk images made with the tools a user partitions and formats with (sfdisk, mkfs.fat,
// mkntfs), as sparse files in a temporary folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/sector_source.h"
#include "disk/sector_reader.h"

namespace qvx::test {

// The names of the tools in `names` that are not installed, joined by spaces; empty when all
// are there.
std::string missingTools(std::initializer_list<std::string_view> names);

class ToolImage {
  public:
    // Creates a sparse image of `sectors` sectors (or takes over an existing file when
    // sectors is 0).
    ToolImage(std::filesystem::path path, std::uint64_t sectors);

    // Writes the partition table that `script` (sfdisk's input format) describes.
    void partition(std::string_view script) const;
    // Formats [start, start + sectors) as FAT with 16 or 32 bits.
    void formatFat(std::uint64_t start, std::uint64_t sectors, int fatBits) const;
    void formatNtfs(std::uint64_t start, std::uint64_t sectors) const;
    void zeroSector(std::uint64_t lba) const;

    const std::filesystem::path& path() const { return path_; }
    // Reads the image through the sector reader, as the program reads a disk.
    DeviceSectorSource source() const;

  private:
    std::filesystem::path path_;
    SectorReader reader_;
};

}  // namespace qvx::test
