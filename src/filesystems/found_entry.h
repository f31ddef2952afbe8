// The rows of the file-system working tables, typed, with their columns in the order the
// tables show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filesystems/file_data_locator.h"
#include "partitions/partition_entry.h"

namespace qvx {

// A volume label is listed among the FAT root's files under its text, but holds no data.
enum class EntryType { Folder, File, VolumeLabel };

// One row of the folder table or the file table.
struct FoundEntry {
    std::string name;          // UTF-8; placeholder "Dir" + row number until named
    std::uint64_t sector = 0;  // FAT: first sector of the first cluster; NTFS: the MFT record's
    std::uint64_t self = 0;    // FAT: first cluster; NTFS: MFT record number
    std::uint64_t parent = 0;  // FAT: the parent's first cluster (0 = root); NTFS: parent record
    // FAT: the 16-bit last-write date and time of the entry. NTFS: date holds the 64-bit
    // Windows file time of the last write and time stays 0.
    std::uint64_t date = 0;
    std::uint64_t time = 0;
    std::uint64_t size = 0;
    std::uint32_t attr = 0;   // FAT attribute byte; NTFS file-name flags
    std::uint32_t sysId = 0;  // 0 for FAT rows; NTFS: the identified file system's number
    EntryType type = EntryType::File;
    bool deleted = false;
    // Recognised but partly unusable (a torn record, a name that had to be replaced); kept and
    // shown, never dropped.
    bool damaged = false;
    FileDataLocator data;  // where the bytes are; NoFileData for folders
};

// The folder that takes every folder whose parent was not found.
inline constexpr std::string_view kMiscellaneousFolderName = "QVX_Miscellaneous";
inline constexpr std::uint64_t kMiscellaneousFolderSelf = 0x0FFFFFFF;
// The NTFS root directory's MFT record, the parent of first-level NTFS folders.
inline constexpr std::uint64_t kNtfsRootRecord = 5;

// Row 0 of every folder table: the catch-all folder (parent 0 on FAT, 5 on NTFS).
inline FoundEntry miscellaneousFolderRow(PartitionFileSystem fileSystem) {
    FoundEntry row;
    row.name = std::string(kMiscellaneousFolderName);
    row.self = kMiscellaneousFolderSelf;
    row.parent = fileSystem == PartitionFileSystem::Ntfs ? kNtfsRootRecord : 0;
    row.attr = 16;
    row.type = EntryType::Folder;
    return row;
}

// One row of the directory-cluster table: a sector that begins like a directory.
struct DirectoryClusterRow {
    std::uint64_t sector = 0;
    std::uint64_t selfCluster = 0;
    std::uint64_t parentCluster = 0;
    // The identified file system it belongs to: 0 not yet assigned, -1 none explains it.
    int fileSystem = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint64_t firstRun = 0;  // NTFS: the first data run's cluster
};

// One row of the two boot-sector tables (boot sectors found, file systems identified).
struct BootSectorRow {
    std::uint64_t sector = 0;  // 0 for a file system inferred without a boot sector
    std::uint32_t sectorsPerFat = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t rootSectors = 0;
    std::uint64_t rootStart = 0;  // FAT16: a sector; FAT32: a cluster
    std::uint32_t reservedSectors = 0;
    std::int64_t cluster0Start = 0;
    std::uint64_t firstFat = 0;
    std::uint64_t secondFat = 0;
    std::uint64_t totalSectors = 0;  // the end of the volume: boot sector + its total sectors
    PartitionFileSystem partType = PartitionFileSystem::Fat32;
};

}  // namespace qvx
