/*
 * Turns a found entry into the texts the command line shows: its date and time, chosen by the
 * partition's file system, and a JSON record that also spells out where the entry's data lies.
 * FileSystemKindTexts holds nothing but the file system kind, so entryJson builds one for each
 * entry and asks it for both texts. printSearchNotes is separate: it writes to stderr how the
 * volume's layout was learnt, the search's notices, whether the search was stopped, and the
 * unreadable sectors.
 */
#include "cli/found_entry_texts.h"

#include <cstdio>
#include <variant>

#include <fmt/format.h>

#include "cli/exit_status.h"
#include "results/date_text.h"

namespace qvx::cli {

namespace {

// NTFS keeps its times in UTC: the command line shows them in ISO form, marked as UTC.
std::string ntfsIsoDate(std::uint64_t fileTime) {
    // When ntfsCalendarTime returns false, the value cannot be read as a calendar time, and the
    // field shows ERR instead of a date.
    CalendarTime t;
    return ntfsCalendarTime(fileTime, t) ? fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day)
                                         : std::string("ERR");
}
// This is the same conversion as the date. The trailing Z marks that the value stays in UTC and is
// not moved to local time.
std::string ntfsIsoTime(std::uint64_t fileTime) {
    CalendarTime t;
    return ntfsCalendarTime(fileTime, t)
               ? fmt::format("{:02}:{:02}:{:02}Z", t.hour, t.minute, t.second)
               : std::string("ERR");
}

}  // namespace

std::string FileSystemKindTexts::date(const FoundEntry& entry) const {
    // For a folder whose self is kMiscellaneousFolderSelf, the stored fields are not used and the
    // current local date is shown instead.
    if (entry.self == kMiscellaneousFolderSelf && entry.type == EntryType::Folder) {
        return clockDateText(localCalendarTime(std::chrono::system_clock::now()));
    }
    // On NTFS the whole 64-bit date field holds the time value. On other kinds only its low 16
    // bits are used, as a FAT date word, and the cast drops the rest.
    return fileSystem_ == PartitionFileSystem::Ntfs
               ? ntfsIsoDate(entry.date)
               : fatDateText(static_cast<std::uint16_t>(entry.date));
}

std::string FileSystemKindTexts::time(const FoundEntry& entry) const {
    if (entry.self == kMiscellaneousFolderSelf && entry.type == EntryType::Folder) {
        return clockTimeText(localCalendarTime(std::chrono::system_clock::now()));
    }
    // NTFS keeps date and time in one value, so the time also comes from entry.date. FAT keeps a
    // separate 16-bit time word in entry.time.
    return fileSystem_ == PartitionFileSystem::Ntfs
               ? ntfsIsoTime(entry.date)
               : fatTimeText(static_cast<std::uint16_t>(entry.time));
}

namespace {

nlohmann::ordered_json locatorJson(const FileDataLocator& locator) {
    // std::visit picks the branch for the locator's held alternative at compile time. Each branch
    // writes a distinct kind field, so a reader of the JSON can tell the layouts apart before
    // reading the other keys.
    return std::visit(
        [](const auto& data) -> nlohmann::ordered_json {
            using Data = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<Data, NoFileData>) {
                return {{"kind", "none"}};
            } else if constexpr (std::is_same_v<Data, FatChainData>) {
                return {
                    {"kind", "fatChain"}, {"firstCluster", data.firstCluster}, {"size", data.size}};
            } else if constexpr (std::is_same_v<Data, FatFreeClusterData>) {
                return {{"kind", "fatFreeClusters"},
                        {"firstCluster", data.firstCluster},
                        {"size", data.size}};
            } else if constexpr (std::is_same_v<Data, NtfsRunsData>) {
                auto runs = nlohmann::ordered_json::array();
                // The runs keep the order of data.runs, and a sparse run still reports its cluster
                // count.
                for (const NtfsDataRun& run : data.runs) {
                    runs.push_back({{"firstCluster", run.firstCluster},
                                    {"clusters", run.clusterCount},
                                    {"sparse", run.sparse}});
                }
                return {{"kind", "ntfsRuns"}, {"size", data.size}, {"runs", runs}};
            } else {
                // Any other alternative is treated as resident data held in bytes. Only its length
                // goes into the JSON, never the bytes themselves.
                return {{"kind", "ntfsResident"}, {"size", data.bytes.size()}};
            }
        },
        locator);
}

std::string_view entryTypeName(EntryType type) {
    switch (type) {
        case EntryType::Folder:
            return "folder";
        case EntryType::VolumeLabel:
            return "volumeLabel";
        // File breaks out of the switch to share the final return, so a value outside the three
        // named ones also reads as file.
        case EntryType::File:
            break;
    }
    return "file";
}

}  // namespace

nlohmann::ordered_json entryJson(PartitionFileSystem fileSystem, const std::string& path,
                                 const FoundEntry& entry) {
    const FileSystemKindTexts texts(fileSystem);
    return {{"path", path},
            {"type", entryTypeName(entry.type)},
            {"size", entry.size},
            {"date", texts.date(entry)},
            {"time", texts.time(entry)},
            {"deleted", entry.deleted},
            {"sector", entry.sector},
            {"self", entry.self},
            {"parent", entry.parent},
            {"attr", entry.attr},
            {"data", locatorJson(entry.data)}};
}

void printSearchNotes(const FileSystemSearch& search) {
    const VolumeParameters& v = search.active.volume;
    // BootSector and AdvanceSearch need no note. Only the backup copy and the inferred layout are
    // reported, and the inferred one also gives the sectors per cluster and the data start it
    // worked out.
    switch (v.origin) {
        case ParametersOrigin::BootSector:
            break;
        case ParametersOrigin::BackupBootSector:
            fmt::print(stderr, "qvx: the boot sector is damaged; its backup copy was used.\n");
            break;
        case ParametersOrigin::Inferred:
            fmt::print(stderr,
                       "qvx: no usable boot sector; the layout was worked out from the "
                       "directories found ({} sectors per cluster, data from sector {}).\n",
                       v.sectorsPerCluster, v.dataStart);
            break;
        case ParametersOrigin::AdvanceSearch:
            break;
    }
    for (const std::string& notice : search.notices) {
        fmt::print(stderr, "qvx: {}\n", notice);
    }
    if (search.outcome.stopped) {
        fmt::print(stderr, "qvx: the search was stopped; what it found so far is shown.\n");
    }
    noteUnreadableSectors(search.outcome.unreadable);
    // Nothing is printed when the summary comes back empty.
    if (const std::string unreadable = unreadableSummary(search.outcome.unreadable);
        !unreadable.empty()) {
        fmt::print(stderr, "qvx: {}\n", unreadable);
    }
}

}  // namespace qvx::cli
