/*
 * Turns the volume options that `qvx files` and `qvx recover` share into a searched volume.
 * addSelectionOptions registers the options and lets the parser enforce which of them go together.
 * selectVolume resolves either an explicit sector range or a partition-table entry into a
 * VolumeRange. runSelectedSearch sends that range to the Standard Search or the Advance Search.
 * searchSelectedVolume chains these steps on a freshly opened source and returns the source
 * together with the result. Any step that fails surfaces as CommandFailed with the library's
 * message.
 */
#include "cli/file_system_selection.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/found_entry_texts.h"
#include "cli/opened_source.h"
#include "cli/progress_line.h"
#include "filesystems/advance_search.h"
#include "filesystems/standard_search.h"
#include "partitions/partition_table_reader.h"

namespace qvx::cli {

void addSelectionOptions(CLI::App& command, FileSystemSelection& selection) {
    command.add_option("SOURCE", selection.source, "Disk device or disk image")->required();
    auto* partition = command.add_option("--partition", selection.partition,
                                         "Partition number as `qvx partitions` lists it (from 1)");
    auto* start = command.add_option("--start", selection.start, "First sector of the volume");
    auto* end = command.add_option("--end", selection.end, "Sector after the volume's last");
    auto* fs = command.add_option("--fs", selection.fileSystem, "FAT16, FAT32 or NTFS")
                   ->check(CLI::IsMember({"FAT16", "FAT32", "NTFS"}));
    // --start needs both --end and --fs and rules out --partition. The next two lines make --end
    // and --fs need --start, so the parser refuses a partial range.
    start->needs(end, fs)->excludes(partition);
    end->needs(start);
    fs->needs(start);
    // --deleted is only recorded here; the listing code does the filtering.
    command.add_flag("--deleted", selection.deletedOnly, "Only deleted entries");
    auto* advance = command.add_flag(
        "--advance", selection.advance,
        "Advance Search: look for file systems anywhere in the sectors, trusting no boot sector");
    command
        .add_option("--filesystem", selection.identifiedNumber,
                    "With --advance: read identified file system K (from 1)")
        ->needs(advance);
}

namespace {

// Maps the --fs text back to its enumerator by comparing it with each file system's printed name.
// A text that matches none of the three stops the command.
PartitionFileSystem fileSystemNamed(const std::string& name) {
    for (const auto fs :
         {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32, PartitionFileSystem::Ntfs}) {
        if (fileSystemName(fs) == name) {
            return fs;
        }
    }
    throw CommandFailed(fmt::format("unknown file system {}", name));
}

}  // namespace

SelectedVolume selectVolume(SectorSource& source, const FileSystemSelection& selection) {
    const std::uint64_t sectors = source.sectorCount();
    if (selection.start) {
        // The parser makes --start require --end and --fs, so both are set whenever start is.
        const SelectedVolume volume{fileSystemNamed(selection.fileSystem), *selection.start,
                                    *selection.end};
        // Refuses a range that runs past the source or is empty or reversed: --start 100 --end 100
        // names no sectors.
        if (volume.endSector > sectors || volume.firstSector >= volume.endSector) {
            throw CommandFailed(
                fmt::format("--start {} and --end {} do not name sectors of {} ({} sectors)",
                            volume.firstSector, volume.endSector, selection.source, sectors));
        }
        return volume;
    }
    if (!selection.partition) {
        throw CommandFailed("choose the volume with --partition N or --start S --end E --fs FS");
    }
    // The table is read only when no explicit range was given.
    const auto reading = readPartitionTable(source);
    const auto& entries = reading.table.entries();
    const std::size_t number = *selection.partition;
    // Numbers are 1-based, like the partitions listing, so 0 and anything past the last entry are
    // refused.
    if (number == 0 || number > entries.size()) {
        throw CommandFailed(fmt::format(
            "{} lists {} partition(s); there is no partition {} (see `qvx partitions {}`)",
            selection.source, entries.size(), number, selection.source));
    }
    const PartitionEntry& entry = entries[number - 1];
    // The end is clipped to the source: an entry ending at sector 2000000 on a 1500000-sector
    // image yields 1500000.
    return {entry.fileSystem, entry.startSector, std::min(entry.endSector, sectors)};
}

FileSystemSearch runStandardSearch(SectorSource& source, const SelectedVolume& volume,
                                   EngineObserver& observer, std::stop_token stop) {
    auto search = standardSearch(source, volume, observer, std::move(stop));
    if (!search) {
        throw CommandFailed(search.error().message);
    }
    return std::move(*search);
}

namespace {

// Numbers the identified file systems from 1, the same value --filesystem K takes.
void printIdentified(const std::vector<BootSectorRow>& identified) {
    for (std::size_t i = 0; i < identified.size(); ++i) {
        const BootSectorRow& row = identified[i];
        fmt::print("1.   File System                        :{}\n", i + 1);
        fmt::print("2.   Partition Type                    :    {}\n",
                   fileSystemName(row.partType));
        fmt::print("3.   File System Start                :    {}\n", row.sector);
        fmt::print("4.   Sectors Per Clusters          :    {}\n", row.sectorsPerCluster);
        fmt::print("\n");
    }
}

std::optional<FileSystemSearch> runAdvanceSearch(SectorSource& source, const SelectedVolume& volume,
                                                 const FileSystemSelection& selection,
                                                 EngineObserver& observer, std::stop_token stop) {
    auto found = advanceSearch(source, volume, observer, stop);
    if (!found) {
        throw CommandFailed(found.error().message);
    }
    // Without --filesystem the Advance Search only lists what it identified, and no file system is
    // read.
    if (!selection.identifiedNumber) {
        printIdentified(found->rows);
        return std::nullopt;
    }
    // The number is passed on as given; the library checks it against what was identified.
    auto search = searchIdentifiedFileSystem(source, *found, *selection.identifiedNumber, observer,
                                             std::move(stop));
    if (!search) {
        throw CommandFailed(search.error().message);
    }
    return std::move(*search);
}

}  // namespace

std::optional<FileSystemSearch> runSelectedSearch(SectorSource& source,
                                                  const SelectedVolume& volume,
                                                  const FileSystemSelection& selection,
                                                  EngineObserver& observer, std::stop_token stop) {
    if (selection.advance) {
        return runAdvanceSearch(source, volume, selection, observer, stop);
    }
    return runStandardSearch(source, volume, observer, stop);
}

std::optional<SearchedVolume> searchSelectedVolume(const FileSystemSelection& selection,
                                                   ProgressLine& progress, std::stop_token stop) {
    auto source = openCommandSource(selection.source);
    const SelectedVolume volume = selectVolume(*source, selection);
    auto found = runSelectedSearch(*source, volume, selection, progress, std::move(stop));
    // The progress line is finished whether or not a search result came back, and before any notes
    // are printed.
    progress.finish();
    if (!found) {
        return std::nullopt;
    }
    printSearchNotes(*found);
    // The opened source is returned with the result, so callers can read file data from the same
    // device.
    return SearchedVolume{std::move(source), std::move(*found)};
}

std::string entryPath(const FolderTree& tree, NodeId folder, const FoundEntry& file) {
    // A file in the root gets an empty base, so "a.txt" becomes "/a.txt".
    const std::string base = folder == tree.root() ? "" : tree.path(folder);
    return base + "/" + file.name;
}

}  // namespace qvx::cli
