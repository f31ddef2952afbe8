// The rows of the file list for one folder of the tree: its subfolders first, then its files,
// with the texts of the columns "Name", "Type", "Size", "Date" and "Time" and the values that
// opening or saving a row needs. Values only: a view copies them and keeps no pointer back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filesystems/folder_tree.h"
#include "partitions/partition_entry.h"
#include "results/date_text.h"

namespace qvx {

inline constexpr std::string_view kFolderType = "FOLDER";
inline constexpr std::string_view kDeletedFolderType = "Deleted FOLDER";

enum class ListRowKind : std::uint8_t { Folder, File };

struct ListRow {
    ListRowKind kind = ListRowKind::File;
    std::string name;
    std::string_view type;   // "FOLDER", "Deleted FOLDER" or the file type; static text
    std::uint64_t size = 0;  // 0 for folders
    std::string date;
    std::string time;
    // What the Date and Time columns sort by: yyyymmdd and hhmmss as numbers, the same scale
    // for FAT words, NTFS file times and the clock (an "ERR" month sorts as month 0).
    std::int64_t dateKey = 0;
    std::int64_t timeKey = 0;
    bool deleted = false;
    // The hidden columns "Debug Info 1" to "Debug Info 3". Folder row: its own number, its
    // parent's number, its node. FAT file: its first cluster. NTFS file: the MFT record's
    // sector, the parent record, the file's own record.
    std::array<std::optional<std::uint64_t>, 3> hidden;
    NodeId folder = kNoNode;    // folder row: the folder shown; file row: the folder listed
    std::size_t fileIndex = 0;  // file row: its place in that folder's files

    bool isFolder() const { return kind == ListRowKind::Folder; }
    std::string sizeText() const { return std::to_string(size); }
};

// The rows for folder `id`: a row per subfolder in tree order, then a row per file the folder's
// listing found (TreeNode::files; in the catch-all folder "QVX_Miscellaneous" the NTFS files
// whose folder is gone, none on FAT). A
// subfolder of a deleted folder is deleted too: listing marks it so in the tree, and the mark
// then passes further down as deeper folders are listed. `now` dates the catch-all folder.
// Files in the root of a FAT16 volume get the FAT16-root type texts.
std::vector<ListRow> folderListing(FolderTree& tree, NodeId id, PartitionFileSystem fileSystem,
                                   const CalendarTime& now);

// The Date and Time texts of a found folder or file of `fileSystem`.
std::string entryDateText(const FoundEntry& entry, PartitionFileSystem fileSystem);
std::string entryTimeText(const FoundEntry& entry, PartitionFileSystem fileSystem);

}  // namespace qvx
