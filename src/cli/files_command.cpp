// `qvx files SOURCE (--partition N | --start S --end E --fs FS) [--deleted] [--json]`: the
// folders and files that the Standard Search finds on a FAT16, FAT32 or NTFS volume.
#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/file_system_selection.h"
#include "cli/found_entry_texts.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"

namespace qvx::cli {

namespace {

struct FilesOptions {
    FileSystemSelection selection;
    bool json = false;
};

struct Counts {
    std::size_t folders = 0;
    std::size_t files = 0;
    std::size_t deleted = 0;
};

// Walks the found folder tree, prints each entry as a text row or a JSON record, and counts what
// it printed.
class Printer {
  public:
    Printer(const FileSystemSearch& search, const FilesOptions& options)
        : search_(search), options_(options) {}

    // Folders depth first, each followed by its files, so a listing reads like a tree.
    Counts print() {
        printFolder(search_.tree.root(), 0);
        return counts_;
    }

  private:
    void printFolder(NodeId id, std::size_t depth) {
        const FolderTree& tree = search_.tree;
        const TreeNode& node = tree.node(id);
        // The root itself has no row; only its files and subfolders are printed.
        if (id != tree.root()) {
            // A folder's row uses the folder's own entry, and its path carries a trailing "/".
            print(tree.path(id) + "/", node.folder);
        }
        for (const FoundEntry& file : node.files) {
            print(entryPath(tree, id, file), file);
        }
        // Parents always precede their children, so the depth is bounded by the node count.
        if (depth < tree.size()) {
            for (const NodeId child : node.children) {
                printFolder(child, depth + 1);
            }
        }
    }

    void print(const std::string& path, const FoundEntry& entry) {
        // The --deleted filter runs before counting, so the counts cover only the entries that
        // were listed.
        if (options_.selection.deletedOnly && !entry.deleted) {
            return;
        }
        // Volume labels are listed but count neither as folders nor as files.
        if (entry.type != EntryType::VolumeLabel) {
            (entry.type == EntryType::Folder ? counts_.folders : counts_.files) += 1;
            counts_.deleted += entry.deleted ? 1 : 0;
        }
        const FileSystemKindTexts texts(search_.active.volume.fileSystem);
        if (options_.json) {
            const auto record = entryJson(search_.active.volume.fileSystem, path, entry);
            // Invalid UTF-8 in names is replaced rather than made to fail the dump, giving one
            // record per line.
            fmt::print("{}\n", record.dump(-1, ' ', false,
                                           nlohmann::ordered_json::error_handler_t::replace));
            return;
        }
        // Columns are an 11-wide date, an 8-wide time, a right-aligned 12-wide size and a 7-wide
        // deleted mark, followed by the path.
        fmt::print("{:<11} {:<8} {:>12} {:<7} {}\n", texts.date(entry), texts.time(entry),
                   sizeColumn(entry), entry.deleted ? "deleted" : "", path);
    }

    static std::string sizeColumn(const FoundEntry& entry) {
        switch (entry.type) {
            case EntryType::Folder:
                return "<DIR>";
            case EntryType::VolumeLabel:
                return "<LABEL>";
            case EntryType::File:
                break;
        }
        // Only real files show a byte count; folders and labels show a marker instead.
        return std::to_string(entry.size);
    }

    const FileSystemSearch& search_;
    const FilesOptions& options_;
    Counts counts_;
};

void runFiles(const FilesOptions& options) {
    ProgressLine progress;
    const InterruptStop stop;
    // The InterruptStop token lets Ctrl-C or SIGTERM end the search early.
    const auto searched = searchSelectedVolume(options.selection, progress, stop.token());
    if (!searched) {
        return;  // the identified file systems were listed
    }
    const Counts counts = Printer(searched->search, options).print();
    // The totals go to stderr, so stdout carries only the listing or the JSON records.
    fmt::print(stderr, "{} folder(s) and {} file(s) listed, {} of them deleted.\n", counts.folders,
               counts.files, counts.deleted);
}

}  // namespace

void addFilesCommand(CLI::App& app) {
    // Held by the callback's shared_ptr so the options CLI11 fills outlive this function.
    auto options = std::make_shared<FilesOptions>();
    auto* command = app.add_subcommand(
        "files", "List the folders and files of a FAT16, FAT32 or NTFS volume, deleted ones too");
    addSelectionOptions(*command, options->selection);
    command->add_flag("--json", options->json,
                      "One JSON record per line, with what locates each file's data");
    command->callback([options] { runFiles(*options); });
}

}  // namespace qvx::cli
