// `qvx recover SOURCE (--partition N | --start S --end E --fs FS) --out DIR [--deleted]
// [PATH ...]`: saves the files the Standard Search finds, with their folders, below DIR.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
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
#include "filesystems/plan_file_data.h"
#include "filesystems/progress_percent.h"

namespace qvx::cli {

namespace {

struct RecoverOptions {
    FileSystemSelection selection;
    std::string out;
    std::vector<std::string> paths;
};

struct Summary {
    std::size_t saved = 0;
    std::uint64_t bytes = 0;
    std::size_t gathered = 0;
    std::size_t unreadable = 0;  // could not be planned, read whole or written
    std::size_t renamed = 0;
    bool stopped = false;  // interrupted: the files not yet saved were left
    UnreadableSectors sectors;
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

class Recovery {
  public:
    Recovery(SectorSource& source, const FileSystemSearch& search, const RecoverOptions& options,
             const OutputFolder& out, EngineObserver& observer, std::stop_token stop)
        : source_(source),
          search_(search),
          options_(options),
          filter_(options.paths),
          out_(out),
          observer_(observer),
          stop_(std::move(stop)) {}

    Summary run() {
        const FolderTree& tree = search_.tree;
        for (const TreeNode& node : tree.nodes()) {
            observer_.onProgress(progressPercent(node.id, tree.size()), fat::kCompleted);
            for (const FoundEntry& file : node.files) {
                const std::string path = entryPath(tree, node.id, file);
                if ((options_.selection.deletedOnly && !file.deleted) || !filter_.selects(path)) {
                    continue;
                }
                if (stop_.stop_requested()) {
                    summary_.stopped = true;
                    return summary_;
                }
                save(node.id, path, file);
            }
        }
        return summary_;
    }

  private:
    void fail(const std::string& path, const std::string& why) {
        ++summary_.unreadable;
        fmt::print(stderr, "qvx: {} was not saved: {}\n", path, why);
    }

    void save(NodeId folderId, const std::string& path, const FoundEntry& file) {
        const auto plan = planFileData(source_, search_, file);
        if (!plan) {
            fail(path, plan.error().message);
            return;
        }
        const OutputFolder* folder = folderOf(folderId, path);
        if (folder == nullptr) {
            return;
        }
        auto created = folder->create(file.name);
        if (!created) {
            fail(path, created.error().message);
            return;
        }
        OutputFile& output = *created;
        FileCopyReport report;
        const Status copied = copyFileData(
            source_, *plan, [&](ByteSpan bytes) { return output.write(bytes); }, stop_, report);
        if (report.stopped) {
            output.abandon();
            summary_.stopped = true;
            return;
        }
        if (!copied || report.bytes != plan->size) {
            output.abandon();
            fail(path, copied ? "its data could not be read whole" : copied.error().message);
            return;
        }
        if (const auto when = modificationTime(search_.active.volume.fileSystem, file)) {
            (void)output.setModificationTime(*when);
        }
        const auto saved = output.commit();
        if (!saved) {
            fail(path, saved.error().message);
            return;
        }
        ++summary_.saved;
        summary_.bytes += saved->bytes;
        summary_.renamed += saved->renamed ? 1 : 0;
        summary_.sectors.merge(report.unreadable);
        if (plan->gathered) {
            ++summary_.gathered;
            fmt::print(stderr, "qvx: {} was gathered from free clusters ({})\n", path,
                       fat::kPossiblyFragmented);
        }
    }

    // The output folder of a tree node, made (and opened) once for all its files; the files
    // come folder by folder, so only the current one is kept open.
    const OutputFolder* folderOf(NodeId node, const std::string& path) {
        if (node == search_.tree.root()) {
            return &out_;
        }
        if (current_ && current_->first == node) {
            return &current_->second;
        }
        current_.reset();
        std::string relative;
        for (const std::string& name : search_.tree.pathNames(node)) {
            relative += (relative.empty() ? "" : "/") + name;
        }
        auto folder = out_.subfolders(relative);
        if (!folder) {
            fail(path, folder.error().message);
            return nullptr;
        }
        current_.emplace(node, std::move(*folder));
        return &current_->second;
    }

    SectorSource& source_;
    const FileSystemSearch& search_;
    const RecoverOptions& options_;
    PathFilter filter_;
    const OutputFolder& out_;
    EngineObserver& observer_;
    std::stop_token stop_;
    std::optional<std::pair<NodeId, OutputFolder>> current_;
    Summary summary_;
};

void runRecover(const RecoverOptions& options) {
    if (auto status = checkSaveDestination(options.selection.source, options.out); !status) {
        throw CommandFailed(status.error().message);
    }
    SelectedSource opened(options.selection.source);
    const SelectedVolume volume = selectVolume(opened.source(), options.selection);
    auto out = OutputFolder::open(options.out);
    if (!out) {
        throw CommandFailed(out.error().message);
    }
    ProgressLine progress;
    const InterruptStop stop;
    const auto found =
        runSelectedSearch(opened.source(), volume, options.selection, progress, stop.token());
    progress.finish();
    if (!found) {
        return;  // the identified file systems were listed
    }
    const FileSystemSearch& search = *found;
    printSearchNotes(search);
    progress.onText(TextField::ProgressLabel, "Saving files");
    const Summary summary =
        Recovery(opened.source(), search, options, *out, progress, stop.token()).run();
    progress.finish();
    fmt::print(
        "{} file(s) saved ({} bytes) to {}; {} gathered from free clusters ({}); {} could "
        "not be read or written.\n",
        summary.saved, summary.bytes, options.out, summary.gathered, fat::kPossiblyFragmented,
        summary.unreadable);
    if (summary.stopped) {
        fmt::print("Stopped: the files after these were not saved.\n");
    }
    if (summary.renamed != 0) {
        fmt::print("{} file(s) got a numbered name because the name was taken.\n", summary.renamed);
    }
    if (const std::string unreadable = unreadableSummary(summary.sectors); !unreadable.empty()) {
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
