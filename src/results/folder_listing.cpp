/*
 * Builds one folder's list rows: folderListing adds a folderRow per child, then a fileRow per
 * file, each filling texts and sort keys from FAT words or an NTFS file time. Listing a deleted
 * folder writes the mark into its children's tree nodes.
 */
#include "results/folder_listing.h"

#include "results/file_types.h"

namespace qvx {
namespace {

void setSortKeys(ListRow& row, const CalendarTime& at) {
    // Packs the fields into yyyymmdd and hhmmss numbers that order like the dates: day 7 of month
    // 3 adds 307 to year*10000, and 13:05:09 gives 130509.
    row.dateKey = std::int64_t{at.year} * 10'000 + at.month * 100 + at.day;
    row.timeKey = std::int64_t{at.hour} * 10'000 + at.minute * 100 + at.second;
}

// The fields of an entry's date and time; an NTFS time beyond range sorts first.
CalendarTime entryCalendarTime(const FoundEntry& entry, PartitionFileSystem fileSystem) {
    CalendarTime at;
    if (fileSystem == PartitionFileSystem::Ntfs) {
        // NTFS keeps one 64-bit file time in entry.date; date and time both come from it.
        ntfsCalendarTime(entry.date, at);
        return at;
    }
    // FAT fields hold 16-bit words; they are cut to them first.
    const auto date = static_cast<std::uint16_t>(entry.date);
    const auto time = static_cast<std::uint16_t>(entry.time);
    at.year = (date >> 9) + 1980;
    at.month = (date >> 5) & 0x0Fu;
    // Months 13 to 15 become 0, as does a stored 0, so they sort before January.
    at.month = at.month > 12 ? 0 : at.month;
    at.day = date & 0x1Fu;
    at.hour = time >> 11;
    at.minute = (time >> 5) & 0x3Fu;
    at.second = (time & 0x1Fu) * 2;
    return at;
}

bool isMiscellaneousFolder(const FoundEntry& folder) {
    // Needs both: a real folder with that name is dated from its entry.
    return folder.self == kMiscellaneousFolderSelf && folder.name == kMiscellaneousFolderName;
}

ListRow folderRow(const TreeNode& node, bool deleted, PartitionFileSystem fileSystem,
                  const CalendarTime& now) {
    const FoundEntry& folder = node.folder;
    ListRow row;
    row.kind = ListRowKind::Folder;
    row.name = folder.name;
    row.type = deleted ? kDeletedFolderType : kFolderType;
    row.deleted = deleted;
    if (isMiscellaneousFolder(folder)) {
        // The catch-all folder shows and sorts by the clock time passed in, not by its entry's
        // fields.
        row.date = clockDateText(now);
        row.time = clockTimeText(now);
        setSortKeys(row, now);
    } else {
        row.date = entryDateText(folder, fileSystem);
        row.time = entryTimeText(folder, fileSystem);
        setSortKeys(row, entryCalendarTime(folder, fileSystem));
    }
    row.hidden = {folder.self, folder.parent, node.id};
    row.folder = node.id;
    return row;
}

ListRow fileRow(const FoundEntry& file, NodeId folder, std::size_t index,
                PartitionFileSystem fileSystem, bool fat16Root) {
    ListRow row;
    row.name = file.name;
    row.type = classifyFileName(file.name, fat16Root);
    row.size = file.size;
    row.date = entryDateText(file, fileSystem);
    row.time = entryTimeText(file, fileSystem);
    setSortKeys(row, entryCalendarTime(file, fileSystem));
    row.deleted = file.deleted;
    if (fileSystem == PartitionFileSystem::Ntfs) {
        row.hidden = {file.sector, file.parent, file.self};
    } else {
        // FAT file rows fill only the first hidden column; the other two stay empty.
        row.hidden[0] = file.self;
    }
    row.folder = folder;
    row.fileIndex = index;
    return row;
}

}  // namespace

std::string entryDateText(const FoundEntry& entry, PartitionFileSystem fileSystem) {
    return fileSystem == PartitionFileSystem::Ntfs
               ? ntfsDateText(entry.date)
               : fatDateText(static_cast<std::uint16_t>(entry.date));
}

std::string entryTimeText(const FoundEntry& entry, PartitionFileSystem fileSystem) {
    return fileSystem == PartitionFileSystem::Ntfs
               ? ntfsTimeText(entry.date)
               : fatTimeText(static_cast<std::uint16_t>(entry.time));
}

std::vector<ListRow> folderListing(FolderTree& tree, NodeId id, PartitionFileSystem fileSystem,
                                   const CalendarTime& now) {
    std::vector<ListRow> rows;
    if (id >= tree.size()) {
        return rows;
    }
    const TreeNode& listed = tree.node(id);
    const bool listedDeleted = listed.folder.deleted;
    rows.reserve(listed.children.size() + listed.files.size());
    for (const NodeId child : listed.children) {
        TreeNode& node = tree.node(child);
        if (listedDeleted) {
            // Written into the tree, so when this child is listed in turn its own children are
            // marked too.
            node.folder.deleted = true;
        }
        rows.push_back(folderRow(node, node.folder.deleted, fileSystem, now));
    }
    // Only files directly in the FAT16 root get the root texts; its subfolders use the normal
    // column.
    const bool fat16Root = fileSystem == PartitionFileSystem::Fat16 && id == tree.root();
    for (std::size_t index = 0; index < listed.files.size(); ++index) {
        rows.push_back(fileRow(listed.files[index], id, index, fileSystem, fat16Root));
    }
    return rows;
}

}  // namespace qvx
