/*
 * Builds the FAT folder tree from the scanned folder rows. TreeBuilder indexes the rows by parent
 * cluster and runs a breadth-first queue from the root (self 0). Each visit reads the folder
 * through directoryRows. It places every unplaced row whose parent is that folder's cluster, named
 * from an entry pointing at the row's cluster, and keeps the other rows as files. Rows not reached
 * from the root go under the catch-all afterwards.
 */
#include "filesystems/fat/fat_tree.h"

#include <deque>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "filesystems/fat/directory_listing.h"
#include "filesystems/fat/fat_reading.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/progress_percent.h"

namespace qvx::fat {

namespace {

FoundEntry rowOf(const ListedEntry& listed, const VolumeParameters& volume, std::uint64_t self) {
    const DirEntry& e = listed.entry;
    FoundEntry row;
    row.name = listed.name;
    // A first cluster with no sector gives 0 instead of dropping the row.
    row.sector = volume.clusterSector(e.firstCluster).value_or(0);
    row.self = e.firstCluster;
    row.parent = self;
    row.date = e.date;
    row.time = e.time;
    row.size = e.size;
    row.attr = e.attr;
    row.type = e.kind == EntryKind::VolumeLabel ? EntryType::VolumeLabel
               : e.isFolder()                   ? EntryType::Folder
                                                : EntryType::File;
    row.deleted = e.deleted;
    // Only files carry a data locator. A deleted file is gathered over free clusters from its
    // first cluster, and a live one follows its FAT chain.
    if (row.type == EntryType::File) {
        if (e.deleted) {
            row.data = FatFreeClusterData{e.firstCluster, e.size};
        } else {
            row.data = FatChainData{e.firstCluster, e.size};
        }
    }
    return row;
}

class TreeBuilder {
  public:
    TreeBuilder(SectorSource& source, const VolumeParameters& volume, const FatTable& fat,
                const std::vector<FoundEntry>& folders, int& nextUnnamed, EngineObserver& observer)
        : source_(source),
          volume_(volume),
          fat_(fat),
          folders_(folders),
          nextUnnamed_(nextUnnamed),
          observer_(observer),
          placed_(folders.size(), false) {
        // A multimap keeps every row when several share one parent cluster.
        for (std::size_t i = 0; i < folders.size(); ++i) {
            byParent_.emplace(folders[i].parent, i);
        }
    }

    FatTreeBuild run(const std::stop_token& stop) {
        queue_.push_back(build_.tree.root());
        // The root's cluster is 0, which matches rows whose parent was set to 0.
        selfOf_[build_.tree.root()] = 0;
        if (!drain(stop)) {
            return std::move(build_);
        }
        // Folders that point at each other as parents are reached from nowhere: they go
        // under the catch-all folder rather than being lost.
        const NodeId misc = catchAllNode();
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            if (!placed_[i] && misc != kNoNode) {
                // Each orphan is drained at once, so its own subfolders are placed under it before
                // the loop reaches them.
                place(misc, i, {});
                if (!drain(stop)) {
                    break;
                }
            }
        }
        return std::move(build_);
    }

  private:
    // Reads the queued folders, breadth first; false when stopped.
    bool drain(const std::stop_token& stop) {
        while (!queue_.empty()) {
            if (stop.stop_requested()) {
                build_.outcome.stopped = true;
                return false;
            }
            const NodeId node = queue_.front();
            queue_.pop_front();
            visit(node);
            ++done_;
            // The +1 counts the root. With 9 rows, 5 visits give 5 of 10.
            const int percent = progressPercent(done_, folders_.size() + 1);
            if (percent != lastPercent_) {
                lastPercent_ = percent;
                observer_.onProgress(percent, kCompleted);
            }
        }
        return true;
    }

    void visit(NodeId node) {
        const std::uint64_t self = selfOf_[node];
        // Names of the subfolders, as this folder's entries give them.
        std::unordered_map<std::uint64_t, const FoundEntry*> named;
        std::vector<FoundEntry> rows;
        // The catch-all has no directory of its own to read. It only holds its children.
        if (self != kMiscellaneousFolderSelf) {
            rows = directoryRows(source_, volume_, fat_, self, build_.outcome.unreadable);
        }
        for (const FoundEntry& row : rows) {
            if (row.type == EntryType::Folder) {
                named.emplace(row.self, &row);  // the first entry naming a cluster wins
            }
        }
        const auto [from, to] = byParent_.equal_range(self);
        for (auto it = from; it != to; ++it) {
            // A row already placed, for example under another folder with the same cluster, is not
            // placed twice.
            if (placed_[it->second]) {
                continue;
            }
            const auto name = named.find(folders_[it->second].self);
            place(node, it->second, name != named.end() ? name->second : nullptr);
        }
        TreeNode& here = build_.tree.node(node);
        // Rows are moved only after placement, because named points into rows and place reads
        // names through it.
        for (FoundEntry& row : rows) {
            if (row.type != EntryType::Folder) {
                here.files.push_back(std::move(row));
            }
        }
        here.filesListed = true;
    }

    void place(NodeId parent, std::size_t row, const FoundEntry* entry) {
        placed_[row] = true;
        FoundEntry folder = folders_[row];
        if (entry != nullptr) {
            folder.name = entry->name;
            // The naming entry's deleted flag replaces the scan's.
            folder.deleted = entry->deleted;
        } else if (folder.self != kMiscellaneousFolderSelf) {
            // The counter is shared with the caller. Starting at 1, a third unnamed folder becomes
            // DIR_3 and leaves the counter at 4.
            folder.name = fmt::format("DIR_{}", nextUnnamed_++);
        }
        const NodeId id = build_.tree.add(parent, std::move(folder));
        // Records the row's cluster so its visit reads the right directory and finds its children.
        selfOf_[id] = folders_[row].self;
        ++build_.outcome.found;
        queue_.push_back(id);
    }

    NodeId catchAllNode() const {
        for (const NodeId child : build_.tree.node(build_.tree.root()).children) {
            if (build_.tree.node(child).folder.self == kMiscellaneousFolderSelf) {
                return child;
            }
        }
        return kNoNode;
    }

    SectorSource& source_;
    const VolumeParameters& volume_;
    const FatTable& fat_;
    const std::vector<FoundEntry>& folders_;
    int& nextUnnamed_;
    EngineObserver& observer_;
    std::vector<bool> placed_;
    std::multimap<std::uint64_t, std::size_t> byParent_;
    std::unordered_map<NodeId, std::uint64_t> selfOf_;
    std::deque<NodeId> queue_;
    FatTreeBuild build_;
    std::size_t done_ = 0;
    int lastPercent_ = -1;
};

}  // namespace

std::vector<FoundEntry> directoryRows(SectorSource& source, const VolumeParameters& volume,
                                      const FatTable& fat, std::uint64_t self,
                                      UnreadableSectors& unreadable) {
    const std::vector<std::byte> bytes = readDirectory(source, volume, fat, self, unreadable);
    // Only the FAT16 root area, read for cluster 0, is listed with EndsSector. Chained directories
    // use EndsDirectory.
    const EndMark endMark = self == 0 && volume.fileSystem == PartitionFileSystem::Fat16
                                ? EndMark::EndsSector
                                : EndMark::EndsDirectory;
    std::vector<FoundEntry> rows;
    for (const ListedEntry& listed : listDirectory(bytes, volume.fileSystem, endMark)) {
        rows.push_back(rowOf(listed, volume, self));
    }
    return rows;
}

FatTreeBuild buildFatTree(SectorSource& source, const VolumeParameters& volume, const FatTable& fat,
                          const std::vector<FoundEntry>& folders, int& nextUnnamed,
                          EngineObserver& observer, std::stop_token stop) {
    return TreeBuilder(source, volume, fat, folders, nextUnnamed, observer).run(stop);
}

}  // namespace qvx::fat
