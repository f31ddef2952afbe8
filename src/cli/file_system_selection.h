// What `qvx files` and `qvx recover` share: the choice of the volume (a partition of the
// table, or a sector range with its file system), opening the source, and running the search
// for that file system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/engine_observer.h"
#include "disk/sector_reader.h"
#include "filesystems/file_system_search.h"
#include "filesystems/volume_range.h"
#include "partitions/partition_entry.h"

namespace CLI {
class App;
}

namespace qvx::cli {

class ProgressLine;

struct FileSystemSelection {
    std::string source;
    std::optional<std::size_t> partition;  // 1-based, as `qvx partitions` numbers them
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> end;
    std::string fileSystem;  // "FAT16", "FAT32" or "NTFS" with --start/--end
    bool deletedOnly = false;
    bool advance = false;                 // the Advance Search instead of the Standard one
    std::optional<int> identifiedNumber;  // with --advance: the file system to read
};

// Adds SOURCE, --partition, --start, --end, --fs and --deleted to `command`.
void addSelectionOptions(CLI::App& command, FileSystemSelection& selection);

// The searched volume: which file system and which sectors.
using SelectedVolume = VolumeRange;

// The volume the options name; throws CommandFailed with the reason when they name none.
SelectedVolume selectVolume(SectorSource& source, const FileSystemSelection& selection);

// The Standard Search of the volume's file system; throws CommandFailed when it finds no
// layout to read.
FileSystemSearch runStandardSearch(SectorSource& source, const SelectedVolume& volume,
                                   EngineObserver& observer, std::stop_token stop);

// The search the options ask for: the Standard Search, or with --advance the Advance Search,
// which without --filesystem prints the file systems it identified (on stdout) and gives
// nothing.
std::optional<FileSystemSearch> runSelectedSearch(SectorSource& source,
                                                  const SelectedVolume& volume,
                                                  const FileSystemSelection& selection,
                                                  EngineObserver& observer, std::stop_token stop);

// A volume searched as the options ask: the source it was read from and what was found.
struct SearchedVolume {
    std::shared_ptr<DeviceSectorSource> source;
    FileSystemSearch search;
};

// Opens the source, selects the volume and runs the search the options ask for (progress to
// `observer`, stopped by `stop`), then prints the search's notes on stderr. Nothing when the
// Advance Search only listed the file systems it identified. Throws CommandFailed when the
// options name no volume or the search finds nothing to read.
std::optional<SearchedVolume> searchSelectedVolume(const FileSystemSelection& selection,
                                                   ProgressLine& progress, std::stop_token stop);

// The folder's path, with a trailing "/" for folders other than the root.
std::string entryPath(const FolderTree& tree, NodeId folder, const FoundEntry& file);

}  // namespace qvx::cli
