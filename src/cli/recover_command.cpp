// `qvx recover SOURCE (--partition N | --start S --end E --fs FS) --out DIR [--deleted]
// [PATH ...]`: saves the files the Standard Search finds, with their folders, below DIR.
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "carving/save_destination.h"
#include "cli/commands.h"
#include "cli/file_system_selection.h"
#include "cli/found_entry_texts.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "core/output_folder.h"
#include "filesystems/fat/fat_texts.h"
#include "results/found_file_items.h"
#include "results/save_plan.h"
#include "results/save_step.h"

namespace qvx::cli {

namespace {

struct RecoverOptions {
    FileSystemSelection selection;
    std::string out;
    std::vector<std::string> paths;
};

// "/A/B/" style prefixes the user asked for; every file when there are none.
class PathFilter {
  public:
    explicit PathFilter(const std::vector<std::string>& paths) {
        for (std::string path : paths) {
            if (path.empty() || path.front() != '/') {
                path.insert(path.begin(), '/');
            }
            while (path.size() > 1 && path.back() == '/') {
                path.pop_back();
            }
            prefixes_.push_back(path);
        }
    }
    bool selects(const std::string& filePath) const {
        if (prefixes_.empty()) {
            return true;
        }
        for (const std::string& prefix : prefixes_) {
            if (prefix == "/" || filePath == prefix ||
                (filePath.size() > prefix.size() &&
                 filePath.compare(0, prefix.size(), prefix) == 0 &&
                 filePath[prefix.size()] == '/')) {
                return true;
            }
        }
        return false;
    }

  private:
    std::vector<std::string> prefixes_;
};

// The files the options pick, as rows of the tree, folder by folder: every file, or only the
// deleted ones, at or below the paths given.
SaveSelection selectedFiles(const FolderTree& tree, const RecoverOptions& options) {
    const PathFilter filter(options.paths);
    SaveSelection selection;
    for (const TreeNode& node : tree.nodes()) {
        for (std::size_t index = 0; index < node.files.size(); ++index) {
            const FoundEntry& file = node.files[index];
            if ((!options.selection.deletedOnly || file.deleted) &&
                filter.selects(entryPath(tree, node.id, file))) {
                selection.files.push_back({node.id, index});
            }
        }
    }
    return selection;
}

struct Summary {
    std::size_t saved = 0;
    std::uint64_t bytes = 0;
    std::size_t gathered = 0;
    std::size_t unreadable = 0;  // could not be planned, read whole or written
};

void printNotSaved(const std::string& path, const std::string& why) {
    fmt::print(stderr, "qvx: {} was not saved: {}\n", path, why);
}

// Saves the planned files below the destination, telling of each file that failed or was
// gathered by guess as it goes.
Result<SaveOutcome> saveItems(SectorSource& source, const std::string& destination,
                              const FoundFileItems& found, Summary& summary,
                              EngineObserver& observer, std::stop_token stop) {
    const SavePlan plan{destination, found.items};
    FoundCallback<SaveReport> told([&](const SaveReport& report) {
        const SaveItem& item = plan.items[report.item];
        const std::string path = item.folder.empty() ? item.name : item.folder + "/" + item.name;
        if (report.failure) {
            ++summary.unreadable;
            printNotSaved(path, report.failure->message);
            return;
        }
        if (report.skipped) {
            return;  // only on an answer to a question, which the command never asks
        }
        ++summary.saved;
        summary.bytes += std::get<FoundFileBytes>(item.bytes).data.size;
        if (found.gathered[report.item]) {
            ++summary.gathered;
            fmt::print(stderr, "qvx: {} was gathered from free clusters ({})\n", path,
                       fat::kPossiblyFragmented);
        }
    });
    return saveFiles(source, plan, told, observer, std::move(stop));
}

void runRecover(const RecoverOptions& options) {
    if (auto status = checkSaveDestination(options.selection.source, options.out); !status) {
        throw CommandFailed(status.error().message);
    }
    // Made and checked writable before the search, so a long search does not end in nothing.
    auto out = OutputFolder::open(options.out);
    if (!out) {
        throw CommandFailed(out.error().message);
    }
    if (auto status = checkSaveDestination(options.selection.source, *out); !status) {
        throw CommandFailed(status.error().message);
    }
    ProgressLine progress;
    const InterruptStop stop;
    const auto searched = searchSelectedVolume(options.selection, progress, stop.token());
    if (!searched) {
        return;  // the identified file systems were listed
    }
    const FileSystemSearch& search = searched->search;
    const FileSavePlan plan =
        planFileSave(search.tree, selectedFiles(search.tree, options),
                     search.active.volume.fileSystem, filesKeptInTree(search.tree));
    const FoundFileItems found = foundFileItems(*searched->source, search, plan);
    Summary summary;
    for (const UnplannedFile& file : found.unplanned) {
        ++summary.unreadable;
        printNotSaved(file.path, file.why.message);
    }
    progress.onText(TextField::ProgressLabel, "Saving files");
    const auto saved =
        saveItems(*searched->source, options.out, found, summary, progress, stop.token());
    progress.finish();
    if (!saved) {
        throw CommandFailed(saved.error().message);
    }
    fmt::print(
        "{} file(s) saved ({} bytes) to {}; {} gathered from free clusters ({}); {} could "
        "not be read or written.\n",
        summary.saved, summary.bytes, options.out, summary.gathered, fat::kPossiblyFragmented,
        summary.unreadable);
    if (saved->step.stopped) {
        fmt::print("Stopped: the files after these were not saved.\n");
    }
    if (saved->renamed != 0) {
        fmt::print("{} file(s) got a numbered name because the name was taken.\n", saved->renamed);
    }
    if (const std::string unreadable = unreadableSummary(saved->step.unreadable);
        !unreadable.empty()) {
        fmt::print("{}\n", unreadable);
    }
}

}  // namespace

void addRecoverCommand(CLI::App& app) {
    auto options = std::make_shared<RecoverOptions>();
    auto* command = app.add_subcommand(
        "recover", "Save the files of a FAT16, FAT32 or NTFS volume, with their folders");
    addSelectionOptions(*command, options->selection);
    command->add_option("--out", options->out, "Folder to save into (not on the searched disk)")
        ->required();
    command->add_option("PATH", options->paths, "Only the files at or below these paths");
    command->callback([options] { runRecover(*options); });
}

}  // namespace qvx::cli
