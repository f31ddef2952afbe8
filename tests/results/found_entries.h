// Rows of found folders and files for tests of the listing, the marks and saving, and the
// FAT date and time words they carry.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "filesystems/found_entry.h"

namespace qvx::test {

constexpr std::uint16_t fatDate(unsigned day, unsigned month, unsigned year) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

constexpr std::uint16_t fatTime(unsigned hour, unsigned minute, unsigned twoSeconds = 0) {
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | twoSeconds);
}

// A FAT folder dated 01-FEB-2003 13:07.
inline FoundEntry folderEntry(std::string name, std::uint64_t self = 0, std::uint64_t parent = 0,
                              bool deleted = false) {
    FoundEntry entry;
    entry.name = std::move(name);
    entry.type = EntryType::Folder;
    entry.self = self;
    entry.parent = parent;
    entry.deleted = deleted;
    entry.date = fatDate(1, 2, 2003);
    entry.time = fatTime(13, 7);
    return entry;
}

// A live FAT file from `firstCluster`, dated 07-MAR-2009 09:05:06.
inline FoundEntry fileEntry(std::string name, std::uint32_t firstCluster, std::uint64_t size) {
    FoundEntry entry;
    entry.name = std::move(name);
    entry.self = firstCluster;
    entry.size = size;
    entry.data = FatChainData{firstCluster, size};
    entry.date = fatDate(7, 3, 2009);
    entry.time = fatTime(9, 5, 3);
    return entry;
}

}  // namespace qvx::test
