/*
 * Moves folder rows whose parent is missing under the catch-all folder. A first pass collects
 * every row's self number, and a second rewrites each parent that is neither the root number nor a
 * self number.
 */
#include "filesystems/lost_directories.h"

#include <unordered_set>

namespace qvx {

std::size_t attachLostFolders(std::vector<FoundEntry>& folders, std::uint64_t rootNumber) {
    std::unordered_set<std::uint64_t> selves;
    for (const FoundEntry& row : folders) {
        selves.insert(row.self);
    }
    std::size_t moved = 0;
    for (FoundEntry& row : folders) {
        if (row.self == kMiscellaneousFolderSelf || row.parent == rootNumber ||
            (selves.count(row.parent) != 0 && row.parent != row.self)) {
            continue;
        }
        row.parent = kMiscellaneousFolderSelf;
        ++moved;
    }
    return moved;
}

}  // namespace qvx
