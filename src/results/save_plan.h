// What a save of found files writes, worked out before anything is written: one value per file
// (where it goes below the destination, its name, where its bytes are, its size and time), taken
// from the folders checked in the tree and the rows picked in the list. The saving step writes the
// plan on a worker; nothing in it points back into the tree or a view.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "filesystems/folder_tree.h"
#include "partitions/partition_entry.h"

namespace qvx {

struct PlannedFile {
    std::string folder;  // below the destination, '/'-separated; empty for the destination
    std::string name;    // one path component, unique within `folder` in this plan
    FileDataLocator data;
    std::uint64_t size = 0;
    // The time the saved file keeps; nothing when the entry's time is not a valid one.
    std::optional<std::chrono::system_clock::time_point> modified;
    bool deleted = false;  // its bytes were gathered by guess
};

// One file row: the folder it was listed in and its place among that folder's files.
struct FileRef {
    NodeId folder = kNoNode;
    std::size_t index = 0;
    auto operator<=>(const FileRef&) const = default;
};

// What the user marked.
struct SaveSelection {
    // Folders whose own files are saved: the tree's checked folders (their subfolders are
    // marked in the tree themselves).
    std::vector<NodeId> folders;
    // Folders saved with everything below them: folder rows picked in the list.
    std::vector<NodeId> wholeFolders;
    // Single files: file rows picked in the list.
    std::vector<FileRef> files;
};

struct FileSavePlan {
    std::vector<PlannedFile> items;
    std::uint64_t totalBytes = 0;
    bool stopped = false;  // counting was stopped: the plan holds what was counted so far
};

// The files of a folder, listing it first when it was never listed (a read of the disk).
using FolderFiles = std::function<std::span<const FoundEntry>(NodeId)>;
// Told the running count of files as the plan grows ("Total Files :").
using CountObserver = std::function<void(std::size_t counted)>;

// Counts the marked files into a plan, each file once however often it is marked, in the
// order marked (a volume-label row is no file and is left out). A file's folder is the path of the
// folder it was listed in; names (of folders and files) that cannot be one path component are made
// safe, and a name met twice in one destination folder gets the next numbered form ("name (2).ext")
// so that no recovered file takes another's place. Bounded by the tree's size; a stop request ends
// it early.
FileSavePlan planFileSave(const FolderTree& tree, const SaveSelection& selection,
                          PartitionFileSystem fileSystem, const FolderFiles& filesOf,
                          const CountObserver& counted = {}, std::stop_token stop = {});

// The folder files kept in the tree itself (TreeNode::files), for trees listed in full.
FolderFiles filesKeptInTree(const FolderTree& tree);

// `name` as one path component: unchanged when it is one, otherwise with '/' and NUL replaced
// by '_' and "", "." and ".." prefixed with '_'.
std::string safePathComponent(std::string_view name);

// The folder path of `id` below a destination, each name made safe.
std::string savedFolderPath(const FolderTree& tree, NodeId id);

}  // namespace qvx
