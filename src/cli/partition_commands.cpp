// `qvx partitions SOURCE`: the partitions the partition table lists.
// `qvx find-partitions SOURCE [--deep]`: the search for partitions the table no longer lists.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/opened_source.h"
#include "cli/progress_line.h"
#include "disk/disk_list.h"
#include "disk/tallied_source.h"
#include "partitions/lost_partition_search.h"
#include "partitions/partition_table_reader.h"

namespace qvx::cli {

namespace {

struct PartitionOptions {
    std::string source;
    bool json = false;
    bool deep = false;
};

// The geometry the disk list reports for a listed disk; images, and disks the list does not
// know, get the default 255 x 63.
ChsGeometry geometryOf(const std::string& name, std::uint64_t sectors) {
    // weakly_canonical resolves relative names and links, so the text can be compared with each
    // disk's DeviceID. Its error is ignored, and an empty path is then compared.
    std::error_code ignored;
    const auto path = std::filesystem::weakly_canonical(name, ignored).string();
    // When the disk list cannot be read, or no DeviceID matches, the default geometry for the
    // sector count is used.
    if (const auto disks = listSystemDisks()) {
        for (const DiskDescriptor& disk : *disks) {
            if (disk.DeviceID == path) {
                return {disk.TotalCylinders, disk.TotalHeads, disk.SectorsPerTrack};
            }
        }
    }
    return defaultGeometry(sectors);
}

std::string humanSize(std::uint64_t sectors) {
    // Sizes of 1 GiB and over show in GiB, smaller ones in MiB, each with one decimal. For
    // example, 1.5 × 2^30 bytes gives 1.5 GiB, and 2^29 bytes gives 512.0 MiB.
    const double bytes = static_cast<double>(sectors) * kSectorSize;
    if (bytes >= 1024.0 * 1024 * 1024) {
        return fmt::format("{:.1f} GiB", bytes / (1024.0 * 1024 * 1024));
    }
    return fmt::format("{:.1f} MiB", bytes / (1024.0 * 1024));
}

// The header and every row share this format so the columns line up: label and file system
// left-aligned, the numbers right-aligned, then the free-text origin.
constexpr const char* kRowFormat = "{:<26} {:<6} {:>14} {:>14} {:>14} {:>10}  {}\n";

void printHeader() {
    fmt::print(kRowFormat, "LABEL", "FS", "START", "END", "SECTORS", "SIZE", "FOUND AT");
}

void printRow(const PartitionEntry& entry) {
    // A partition that runs past the disk's end gets the CORRUPTED note after its origin.
    fmt::print(kRowFormat, entry.label, fileSystemName(entry.fileSystem), entry.startSector,
               entry.endSector, entry.sectorCount(), humanSize(entry.sectorCount()),
               fmt::format("{}{}", originName(entry.origin),
                           entry.endsPastDisk ? " - CORRUPTED: ends past the disk's end" : ""));
}

nlohmann::ordered_json toJson(const PartitionEntry& entry) {
    return {{"label", entry.label},
            {"fileSystem", fileSystemName(entry.fileSystem)},
            {"startSector", entry.startSector},
            {"endSector", entry.endSector},
            {"sectors", entry.sectorCount()},
            {"foundAt", originName(entry.origin)},
            {"corrupted", entry.endsPastDisk}};
}

// Entries [from, to) of a list.
nlohmann::ordered_json toJson(const std::vector<PartitionEntry>& entries, std::size_t from,
                              std::size_t to) {
    auto list = nlohmann::ordered_json::array();
    // The check against entries.size() keeps a `to` beyond the list from reading past it. A `from`
    // at or past `to` gives an empty array.
    for (std::size_t i = from; i < to && i < entries.size(); ++i) {
        list.push_back(toJson(entries[i]));
    }
    return list;
}

// Why the table alone is not the whole story, or nothing when it is.
std::string searchAdvice(const PartitionTableReading& reading, std::uint64_t diskSectors,
                         const std::string& source) {
    const std::string run =
        fmt::format("run `qvx find-partitions {}` to search for lost partitions", source);
    // The checks run from the most serious to the least, and only the first that applies is
    // returned. An empty text means no search is advised.
    if (reading.startTooCloseToEnd) {
        return fmt::format(
            "The partition table looks corrupted (a partition starts within {} sectors of the "
            "disk's end, or beyond it); the listing stops there: {}.",
            endMargin(diskSectors), run);
    }
    if (reading.corrupted) {
        return fmt::format(
            "The partition table looks corrupted (a partition reaches past the disk's end, "
            "sector {}); such a partition is marked CORRUPTED: {}.",
            diskSectors, run);
    }
    if (!reading.signatureFound) {
        return fmt::format("Sector 0 holds no partition table: {}.", run);
    }
    if (!reading.partitionFound()) {
        return fmt::format("The partition table lists no FAT16, FAT32 or NTFS partition: {}.", run);
    }
    return {};
}

void printUnreadable(const UnreadableSectors& unreadable) {
    if (const std::string summary = unreadableSummary(unreadable); !summary.empty()) {
        fmt::print("{}\n", summary);
    }
}

// A reading or search during which not one sector could be read found nothing because it saw
// nothing: that is a failure, not an empty disk.
void failWhenNothingWasRead(const TalliedSource& source, const std::string& name) {
    if (source.nothingRead()) {
        throw CommandFailed(fmt::format(
            "not one sector of {} could be read; its partitions could not be looked for", name));
    }
}

void runPartitions(const PartitionOptions& options) {
    const auto opened = openCommandSource(options.source);
    TalliedSource source(*opened);
    const auto reading = readPartitionTable(source);
    const std::string advice = searchAdvice(reading, source.sectorCount(), options.source);
    if (options.json) {
        const nlohmann::ordered_json out = {
            {"source", options.source},
            {"sectors", source.sectorCount()},
            {"signatureFound", reading.signatureFound},
            {"corrupted", reading.corrupted},
            {"listCut", reading.listCut},
            {"searchAdvised", !advice.empty()},
            {"unreadableSectors", reading.unreadable.count()},
            {"partitions", toJson(reading.table.entries(), 0, reading.table.count())}};
        fmt::print("{}\n", out.dump(2));
        // The JSON is printed first, so even a disk with nothing readable leaves its record on
        // stdout before the failure is thrown.
        failWhenNothingWasRead(source, options.source);
        noteUnreadableSectors(reading.unreadable);
        return;
    }
    if (reading.partitionFound()) {
        printHeader();
        for (const auto& entry : reading.table.entries()) {
            printRow(entry);
        }
    }
    if (reading.listCut) {
        fmt::print("The list stops at {} partitions; the partition table goes on beyond them.\n",
                   DiskPartitionTable::kMaxPartitions);
    }
    // The advice is held back when nothing was read, because the failure thrown just after
    // explains the empty listing instead.
    if (!advice.empty() && !source.nothingRead()) {
        fmt::print("{}\n", advice);
    }
    printUnreadable(reading.unreadable);
    // stdout is flushed so the listing appears before any failure or note that the next steps
    // write to stderr.
    std::fflush(stdout);
    failWhenNothingWasRead(source, options.source);
    noteUnreadableSectors(reading.unreadable);
}

void runFindPartitions(const PartitionOptions& options) {
    const auto opened = openCommandSource(options.source);
    TalliedSource source(*opened);
    auto reading = readPartitionTable(source);
    // The search appends to reading.table. Entries below this count are the table's own, and those
    // from this count on were added by the search.
    const std::size_t listedByTable = reading.table.count();
    const ChsGeometry geometry =
        searchGeometry(geometryOf(options.source, source.sectorCount()), source.sectorCount());

    ProgressLine progress;
    progress.onText(TextField::ProgressLabel,
                    options.deep ? "Deep search" : "Searching partitions");
    bool headerPrinted = false;
    // Ctrl-C and SIGTERM are watched only while this object lives. The handlers it replaced come
    // back when the command returns or throws.
    const InterruptStop stop;
    const auto outcome = searchLostPartitions(
        source, {geometry, options.deep}, reading.table, progress, stop.token(),
        [&](const PartitionEntry& entry) {
            // The suffix counts the added entries. For example, 2 listed and 5 in the table now
            // shows "3 added".
            progress.setSuffix(fmt::format("{} added", reading.table.count() - listedByTable));
            if (options.json) {
                return;
            }
            // The progress line is ended before each row, so the row starts on its own line
            // instead of mixing with the progress text rewritten in place.
            progress.finish();
            if (!headerPrinted) {
                printHeader();
                headerPrinted = true;
            }
            printRow(entry);
            std::fflush(stdout);
        });
    progress.finish();
    // Sectors that could not be read, whether while reading the table or during the search, are
    // reported together.
    UnreadableSectors unreadable = reading.unreadable;
    unreadable.merge(outcome.unreadable);

    if (options.json) {
        const nlohmann::ordered_json out = {
            {"source", options.source},
            {"sectors", source.sectorCount()},
            {"deep", options.deep},
            {"geometry",
             {{"cylinders", geometry.cylinders},
              {"heads", geometry.heads},
              {"sectorsPerTrack", geometry.sectorsPerTrack}}},
            {"candidatesTested", outcome.candidatesTested},
            {"readRequests", outcome.readRequests},
            {"tableFull", outcome.tableFull},
            {"stopped", outcome.stopped},
            {"unreadableSectors", unreadable.count()},
            {"listed", toJson(reading.table.entries(), 0, listedByTable)},
            {"added", toJson(reading.table.entries(), listedByTable, reading.table.count())}};
        fmt::print("{}\n", out.dump(2));
    } else {
        fmt::print(
            "{} partition(s) listed by the partition table; {} added by the search of {} "
            "candidate sectors.\n",
            listedByTable, outcome.found, outcome.candidatesTested);
        if (outcome.tableFull) {
            fmt::print("The search ended at {} partitions.\n", DiskPartitionTable::kMaxPartitions);
        }
        printUnreadable(unreadable);
    }
    std::fflush(stdout);
    // The results are printed before any of these throws. A stop is checked first, then a device
    // that stopped answering, and last a source from which nothing was read at all.
    if (outcome.stopped) {
        throw CommandStopped("the search was stopped before the end of the disk");
    }
    if (const auto gone = unreadable.stoppedAnsweringAt()) {
        throw CommandFailed(fmt::format("{} stopped answering at sector {}; the search ended there",
                                        options.source, *gone));
    }
    failWhenNothingWasRead(source, options.source);
    noteUnreadableSectors(unreadable);
}

// Both commands take the same source argument and --json flag; only find-partitions adds --deep.
CLI::App* addSourceOptions(CLI::App* cmd, const std::shared_ptr<PartitionOptions>& options) {
    cmd->add_option("source", options->source, "Block device or disk image")->required();
    cmd->add_flag("--json", options->json, "Print the result as JSON");
    return cmd;
}

}  // namespace

void addPartitionsCommand(CLI::App& app) {
    // CLI11 fills the options while parsing and the callback reads them afterwards, so the options
    // and the callback share ownership through this shared_ptr.
    auto options = std::make_shared<PartitionOptions>();
    auto* cmd =
        addSourceOptions(app.add_subcommand("partitions",
                                            "List the FAT16, FAT32 and NTFS partitions of the "
                                            "partition table"),
                         options);
    cmd->callback([options] { runPartitions(*options); });
}

void addFindPartitionsCommand(CLI::App& app) {
    auto options = std::make_shared<PartitionOptions>();
    auto* cmd = addSourceOptions(
        app.add_subcommand("find-partitions",
                           "Search for FAT16, FAT32 and NTFS partitions the partition table no "
                           "longer lists"),
        options);
    cmd->add_flag("--deep", options->deep,
                  "Also test the first sector of every track (slower; finds partitions made "
                  "with another head count)");
    cmd->callback([options] { runFindPartitions(*options); });
}

}  // namespace qvx::cli
