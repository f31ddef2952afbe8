/*
 * Turns a selection into a save plan: planFileSave feeds single folders, folders with everything
 * below, then single file rows to a Planner, which adds each real file once, names it uniquely in
 * its destination folder through NameBook and sums the sizes. A stop at any file ends all three
 * passes and marks the plan stopped.
 */
#include "results/save_plan.h"

#include <map>
#include <set>
#include <utility>

#include "core/output_folder.h"
#include "results/file_time.h"

namespace qvx {
namespace {

// Hands out names unique within each destination folder.
class NameBook {
  public:
    // The first claim of a name keeps it; each clash tries numberedName with 2, 3 and on, and the
    // numbered form is claimed too, so a later file really named that way is numbered in turn.
    std::string claim(const std::string& folder, std::string name) {
        auto& taken = taken_[folder];
        if (taken.insert(name).second) {
            return name;
        }
        for (unsigned n = 2;; ++n) {
            std::string numbered = numberedName(name, n);
            if (taken.insert(numbered).second) {
                return numbered;
            }
        }
    }

  private:
    std::map<std::string, std::set<std::string>> taken_;
};

class Planner {
  public:
    Planner(const FolderTree& tree, PartitionFileSystem fileSystem, const FolderFiles& filesOf,
            const CountObserver& counted, std::stop_token stop)
        : tree_(tree),
          fileSystem_(fileSystem),
          filesOf_(filesOf),
          counted_(counted),
          stop_(std::move(stop)) {}

    // False once a stop was asked for.
    bool addFolder(NodeId id) {
        if (id >= tree_.size()) {
            return true;
        }
        const auto files = filesOf_(id);
        for (std::size_t index = 0; index < files.size(); ++index) {
            if (!addFile({id, index}, files[index])) {
                return false;
            }
        }
        return true;
    }

    bool addFolderWithAllBelow(NodeId top) {
        std::vector<NodeId> pending{top};
        std::size_t visits = 0;
        // Each pop counts, out-of-range ids included, and at most tree_.size() are done, which
        // bounds the walk even if a node is reached twice.
        while (!pending.empty() && visits++ < tree_.size()) {
            const NodeId id = pending.back();
            pending.pop_back();
            if (id >= tree_.size()) {
                continue;
            }
            if (!addFolder(id)) {
                return false;
            }
            const auto& children = tree_.node(id).children;
            // Children go on in reverse so the first child is popped next, giving a parent-first
            // walk in tree order.
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
        return true;
    }

    bool addFileRow(FileRef ref) {
        if (ref.folder >= tree_.size()) {
            return true;
        }
        const auto files = filesOf_(ref.folder);
        // A row whose folder or index is out of range is passed over and the run goes on.
        return ref.index >= files.size() || addFile(ref, files[ref.index]);
    }

    FileSavePlan take() && { return std::move(plan_); }

  private:
    bool addFile(FileRef ref, const FoundEntry& file) {
        if (stop_.stop_requested()) {
            plan_.stopped = true;
            return false;
        }
        // A volume label is listed among the files but names the volume; it has nothing to save.
        if (file.type != EntryType::File || !seen_.insert(ref).second) {
            return true;
        }
        PlannedFile item;
        item.folder = folderPathOf(ref.folder);
        // Made safe before claiming, so two names that become the same text after replacement are
        // still numbered apart.
        item.name = names_.claim(item.folder, safePathComponent(file.name));
        item.data = file.data;
        item.size = file.size;
        // NTFS keeps a file time in date; FAT uses the low 16 bits of date and time. Either gives
        // nothing for an out-of-range value, and modified then stays empty.
        item.modified = fileSystem_ == PartitionFileSystem::Ntfs
                            ? ntfsModificationTime(file.date)
                            : fatModificationTime(static_cast<std::uint16_t>(file.date),
                                                  static_cast<std::uint16_t>(file.time));
        item.deleted = file.deleted;
        plan_.totalBytes += item.size;
        plan_.items.push_back(std::move(item));
        if (counted_) {
            counted_(plan_.items.size());
        }
        return true;
    }

    const std::string& folderPathOf(NodeId id) {
        auto [at, added] = folderPaths_.try_emplace(id);
        if (added) {
            // Worked out once per folder, then reused from the cache.
            at->second = savedFolderPath(tree_, id);
        }
        return at->second;
    }

    const FolderTree& tree_;
    PartitionFileSystem fileSystem_;
    const FolderFiles& filesOf_;
    const CountObserver& counted_;
    std::stop_token stop_;
    FileSavePlan plan_;
    std::set<FileRef> seen_;
    std::map<NodeId, std::string> folderPaths_;
    NameBook names_;
};

}  // namespace

FileSavePlan planFileSave(const FolderTree& tree, const SaveSelection& selection,
                          PartitionFileSystem fileSystem, const FolderFiles& filesOf,
                          const CountObserver& counted, std::stop_token stop) {
    Planner planner(tree, fileSystem, filesOf, counted, std::move(stop));
    bool going = true;
    for (auto it = selection.folders.begin(); going && it != selection.folders.end(); ++it) {
        going = planner.addFolder(*it);
    }
    for (auto it = selection.wholeFolders.begin(); going && it != selection.wholeFolders.end();
         ++it) {
        going = planner.addFolderWithAllBelow(*it);
    }
    for (auto it = selection.files.begin(); going && it != selection.files.end(); ++it) {
        going = planner.addFileRow(*it);
    }
    return std::move(planner).take();
}

FolderFiles filesKeptInTree(const FolderTree& tree) {
    // Keeps a reference to tree, so the function must not outlive it; ids are not checked here,
    // and Planner only passes ones below tree.size().
    return [&tree](NodeId id) { return std::span<const FoundEntry>(tree.node(id).files); };
}

std::string safePathComponent(std::string_view name) {
    if (isSinglePathComponent(name)) {
        return std::string(name);
    }
    // '/' and NUL become '_', so a/b is saved as a_b; if that is still not one component, a
    // leading '_' is added.
    std::string safe(name);
    for (char& c : safe) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    return isSinglePathComponent(safe) ? safe : "_" + safe;
}

std::string savedFolderPath(const FolderTree& tree, NodeId id) {
    std::string path;
    for (const std::string& name : tree.pathNames(id)) {
        if (!path.empty()) {
            path += '/';
        }
        path += safePathComponent(name);
    }
    return path;
}

}  // namespace qvx
