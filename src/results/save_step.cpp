/*
 * Copies each item of a save plan from the source disk into the destination folder, in plan order,
 * and tallies what became of it for saveFiles' outcome and saveSummary's text. saveFiles opens the
 * destination, holds the source for the whole run and, per item, asks FolderCache for its folder,
 * settles a taken name through the replace policy, then fills a new file through copyExtent (one
 * contiguous run) or copyPlannedData (a file system's data plan). SaveProgress turns the bytes
 * written into a percentage for the bar. The one buffer is reused for every extent copy, and a
 * disk that stops answering ends the loop after that file is reported.
 */
#include "results/save_step.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "core/output_folder.h"
#include "core/sector_copy.h"

namespace qvx {
namespace {

// The shared buffer saveFiles hands to every extent copy holds this many sectors.
constexpr std::uint32_t kRunSectors = 1024;

// The size counted toward the progress total: a found file's planned data size, or a carved
// extent's byte length.
std::uint64_t byteLength(const SaveBytes& bytes) {
    if (const auto* found = std::get_if<FoundFileBytes>(&bytes)) {
        return found->data.size;
    }
    return std::get<SectorExtent>(bytes).byteLength;
}

// Builds the name reported below the destination: folder "a/b" and name "x.jpg" give "a/b/x.jpg";
// an empty folder gives just the name.
std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Follows the bytes written over the whole plan for the progress bar.
class SaveProgress {
  public:
    // The total is raised to at least 1 so the percentage never divides by zero when the plan is
    // empty or every file is zero bytes long.
    SaveProgress(EngineObserver& observer, std::uint64_t totalBytes)
        : observer_(observer), total_(std::max<std::uint64_t>(totalBytes, 1)) {}

    // "Files  3 of 10" for the third of ten items; the number is one-based.
    void startFile(std::size_t number, std::size_t files) {
        observer_.onText(TextField::ProgressLabel, fmt::format("Files  {} of {}", number, files));
    }
    // The percentage is clamped to 100 and only sent when it changes: with a total of 1000,
    // advancing to 250 sends 25 once, however many small runs make up those bytes.
    void advance(std::uint64_t bytes) {
        done_ += bytes;
        const int percent = static_cast<int>(std::min<std::uint64_t>(done_ * 100 / total_, 100));
        if (percent != shown_) {
            shown_ = percent;
            observer_.onProgress(percent, "Completed ");
        }
    }

  private:
    EngineObserver& observer_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    // Starts at -1 so the first advance always reports, even when it is still 0%.
    int shown_ = -1;
};

// The file's bytes, run by run, from the source into `file` (in the kernel where the source
// allows it). Unreadable sectors are written as zeros and noted. Cancelled on a stop; the caller
// abandons the file on any error.
Status copyExtent(SectorSource& source, const SectorExtent& extent, OutputFile& file,
                  UnreadableSectors& unreadable, SaveProgress& progress, std::stop_token stop,
                  std::vector<std::byte>& buffer) {
    // Rounds up to whole sectors, so a partial last sector is still read.
    const std::uint64_t sectors = (extent.byteLength + kSectorSize - 1) / kSectorSize;
    // A count of 0 skips the bounds check, so no extent is rejected as running past the end.
    const std::uint64_t available = source.sectorCount();
    // Testing firstSector > available first keeps available - firstSector from wrapping around
    // below zero.
    if (available != 0 &&
        (extent.firstSector > available || sectors > available - extent.firstSector)) {
        return Error{
            ErrorCode::InvalidArgument,
            fmt::format("The file at sector {} runs past the end of the disk.", extent.firstSector),
            extent.firstSector};
    }
    // A stop seen before any byte is read cancels the file without touching the source.
    if (stop.stop_requested()) {
        return Error{ErrorCode::Cancelled, "Stopped.", {}};
    }
    std::uint64_t written = 0;
    return copySectorsToFile(
        source, extent.firstSector, extent.byteLength, file, buffer, unreadable,
        [&](std::uint64_t bytes) -> Status {
            // Checked after each run so a disk that stopped answering fails this file instead of
            // filling the rest of it with zeros.
            if (const auto gone = unreadable.stoppedAnsweringAt()) {
                return Error{ErrorCode::ReadFailed,
                             fmt::format("The disk stopped answering at sector {}.", *gone), *gone};
            }
            written += bytes;
            progress.advance(bytes);
            // A stop only cancels while bytes remain: once the last run is written the file is
            // finished and is still saved.
            if (written < extent.byteLength && stop.stop_requested()) {
                return Error{ErrorCode::Cancelled, "Stopped.", {}};
            }
            return success();
        });
}

// A found file's bytes as its file system planned them. Unreadable sectors are written as zeros
// and noted, as for a carved picture; a stop cancels the file.
Status copyPlannedData(SectorSource& source, const FileDataPlan& plan, OutputFile& file,
                       UnreadableSectors& unreadable, SaveProgress& progress,
                       const std::stop_token& stop) {
    // Collects the copy's unreadable sectors, byte count and stop flag, which are checked below in
    // order: copy error, stop, disk stopped answering, short data.
    FileCopyReport report;
    const Status copied = copyFileDataInto(
        source, plan, file, [&](std::uint64_t bytes) { progress.advance(bytes); }, stop, report);
    // Merged before any failure is returned so the caller's count of unreadable sectors includes
    // those of a file that is then abandoned.
    unreadable.merge(report.unreadable);
    if (!copied) {
        return copied;
    }
    if (report.stopped) {
        return Error{ErrorCode::Cancelled, "Stopped.", {}};
    }
    if (const auto gone = unreadable.stoppedAnsweringAt()) {
        return Error{ErrorCode::ReadFailed,
                     fmt::format("The disk stopped answering at sector {}.", *gone), *gone};
    }
    // A copy that returned success but wrote fewer bytes than planned is treated as a failure
    // rather than kept short.
    if (report.bytes != plan.size) {
        return Error{ErrorCode::ReadFailed, "Its data could not be read whole.", {}};
    }
    return success();
}

// The folder a planned file goes to, opened once for a run of files that share it.
class FolderCache {
  public:
    explicit FolderCache(const OutputFolder& destination) : destination_(destination) {}

    // Only the most recently opened subfolder is kept, so items that follow one another in the
    // same folder open it once; a different folder replaces it. An empty path is the destination
    // itself.
    Result<const OutputFolder*> folder(const std::string& relative) {
        if (relative.empty()) {
            return &destination_;
        }
        if (!opened_ || relative != openedName_) {
            auto sub = destination_.subfolders(relative);
            if (!sub) {
                return sub.error();
            }
            opened_.emplace(std::move(*sub));
            openedName_ = relative;
        }
        return &*opened_;
    }

  private:
    const OutputFolder& destination_;
    std::optional<OutputFolder> opened_;
    std::string openedName_;
};

// Only the first reports are kept for the summary; the rest are counted, not lost from view.
std::string moreNotListed(std::size_t counted, std::size_t listed) {
    // With 12 counted and 10 listed this gives "\n  and 2 more"; when all were listed it gives
    // nothing.
    return counted > listed ? fmt::format("\n  and {} more", counted - listed) : std::string();
}

}  // namespace

// The destination is opened before anything else: if that fails no item is reported and the Error
// is returned instead of an outcome.
Result<SaveOutcome> saveFiles(SectorSource& source, const SavePlan& plan,
                              FoundSink<SaveReport>& sink, EngineObserver& observer,
                              std::stop_token stop, const SaveQuestions& questions) {
    auto destination = OutputFolder::open(plan.destination);
    if (!destination) {
        return destination.error();
    }
    SaveOutcome outcome;
    outcome.destination = plan.destination;
    outcome.planned = plan.items.size();
    // Kept alive until saveFiles returns, so the source stays held across every file.
    const auto held = source.hold();
    const std::uint64_t totalBytes = std::accumulate(
        plan.items.begin(), plan.items.end(), std::uint64_t{0},
        [](std::uint64_t sum, const SaveItem& item) { return sum + byteLength(item.bytes); });
    SaveProgress progress(observer, totalBytes);
    FolderCache folders(*destination);
    ReplacePolicy replaces(questions.replace);
    WriteErrorPolicy writeErrors(questions.writeError);
    std::vector<std::byte> buffer(std::size_t{kRunSectors} * kSectorSize);

    // Each pass either reports the item to the sink and moves on, or leaves the loop (stop,
    // Cancel, disk gone, or a write error answered with Abort).
    for (std::size_t index = 0; index < plan.items.size(); ++index) {
        if (stop.stop_requested()) {
            outcome.step.stopped = true;
            break;
        }
        const SaveItem& item = plan.items[index];
        progress.startFile(index + 1, plan.items.size());
        // A folder that cannot be opened is not returned here: the error is kept in `folder` and
        // reported as this item's failure by the lambda below.
        SaveReport report{index, item.name, {}, false, std::nullopt, 0};
        auto folder = folders.folder(item.folder);
        std::string name = item.name;
        bool overwrite = false;
        // The replace question is only asked when a handler is given and the name already exists;
        // otherwise create() is left to deal with a taken name.
        if (folder && questions.replace && (*folder)->holds(name)) {
            const OutputFolder& in = **folder;
            const ReplaceDecision decision = replaces.decide(
                item.folder, name, [&in](std::string_view taken) { return in.holds(taken); });
            if (stop.stop_requested()) {
                outcome.step.stopped = true;
                break;
            }
            // Cancel leaves the loop without reporting this item; saveSummary counts it among
            // those not saved.
            if (decision.choice == ReplaceChoice::Cancel) {
                outcome.cancelled = true;
                break;
            }
            if (decision.choice == ReplaceChoice::Skip) {
                // A skipped file still advances the bar by its size, so the bar can reach 100%
                // when files are skipped.
                progress.advance(byteLength(item.bytes));
                report.skipped = true;
                ++outcome.skipped;
                sink.found(std::move(report));
                continue;
            }
            overwrite = decision.choice == ReplaceChoice::Overwrite;
            name = decision.name;
        }
        UnreadableSectors unreadable;
        // Whether the failure is the destination's (a folder, the file, a write, its name) and
        // not the source's: only those ask Abort, Skip or Skip All.
        bool destinationFailed = true;
        auto saved = [&]() -> Result<SavedFile> {
            if (!folder) {
                return folder.error();
            }
            auto file = (*folder)->create(name);
            if (!file) {
                return file.error();
            }
            const auto* found = std::get_if<FoundFileBytes>(&item.bytes);
            if (auto copied =
                    found != nullptr
                        ? copyPlannedData(source, found->data, *file, unreadable, progress, stop)
                        : copyExtent(source, std::get<SectorExtent>(item.bytes), *file, unreadable,
                                     progress, stop, buffer);
                !copied) {
                destinationFailed = file->writeFailed();
                // The unfinished file is dropped so nothing cut short is left under the name.
                file->abandon();
                return copied.error();
            }
            if (found != nullptr && found->modified) {
                (void)file->setModificationTime(*found->modified);
            }
            return overwrite ? file->commitReplacing() : file->commit();
        }();
        // A cancelled file is neither counted nor reported; the loop ends as stopped.
        if (!saved && saved.error().code == ErrorCode::Cancelled) {
            outcome.step.stopped = true;
            break;
        }
        report.unreadableSectors = unreadable.count();
        outcome.step.unreadable.merge(unreadable);
        if (saved) {
            report.savedName = joined(item.folder, saved->name);
            // Also true when the replace answer gave a name other than the planned one, not only
            // when create() picked a numbered name.
            report.renamed = saved->renamed || saved->name != item.name;
            report.replaced = saved->replaced;
            ++outcome.saved;
            ++outcome.step.found;
            outcome.renamed += report.renamed ? 1 : 0;
            outcome.replaced += report.replaced ? 1 : 0;
        } else {
            report.failure = saved.error();
            ++outcome.failed;
        }
        // Only the first kMaxNoted renamed or failed reports are kept for the summary; the counts
        // above keep counting past that.
        if ((report.renamed || report.failure) && outcome.noted.size() < SaveOutcome::kMaxNoted) {
            outcome.noted.push_back(report);
        }
        sink.found(std::move(report));
        // The file is reported first, then the loop ends, since every later read would return
        // zeros.
        if (outcome.step.unreadable.stoppedAnsweringAt()) {
            break;  // every file after this one would be read as zeros
        }
        // Only failures of the destination reach the write-error question; a source failure always
        // moves on to the next item.
        if (!saved && destinationFailed && questions.writeError &&
            !writeErrors.skipAndGoOn(joined(item.folder, item.name), saved.error())) {
            // If the question's answer came back because of a stop request, the run ends as
            // stopped rather than aborted.
            if (stop.stop_requested()) {
                outcome.step.stopped = true;
            } else {
                outcome.aborted = true;
            }
            break;
        }
    }
    return outcome;
}

std::string saveSummary(const SaveOutcome& outcome) {
    std::string text = fmt::format("Saved {} of {} files in {}.", outcome.saved, outcome.planned,
                                   outcome.destination.string());
    if (outcome.renamed > 0) {
        text += fmt::format("\n{} {} a name that was taken and got another name:", outcome.renamed,
                            outcome.renamed == 1 ? "file had" : "files had");
        std::size_t listed = 0;
        for (const SaveReport& report : outcome.noted) {
            if (report.renamed) {
                text += fmt::format("\n  {} as {}", report.requestedName, report.savedName);
                ++listed;
            }
        }
        text += moreNotListed(outcome.renamed, listed);
    }
    if (outcome.failed > 0) {
        text += fmt::format("\n{} {} not be saved:", outcome.failed,
                            outcome.failed == 1 ? "file could" : "files could");
        std::size_t listed = 0;
        for (const SaveReport& report : outcome.noted) {
            if (report.failure) {
                text += fmt::format("\n  {}: {}", report.requestedName, report.failure->message);
                ++listed;
            }
        }
        text += moreNotListed(outcome.failed, listed);
    }
    if (outcome.replaced > 0) {
        text += fmt::format("\n{} {} a file of the same name.", outcome.replaced,
                            outcome.replaced == 1 ? "file replaced" : "files replaced");
    }
    if (outcome.skipped > 0) {
        text += fmt::format("\n{} {} skipped: a file of the same name was kept.", outcome.skipped,
                            outcome.skipped == 1 ? "file was" : "files were");
    }
    // The items never reached: with 10 planned, 6 saved, 1 failed and 1 skipped, 2 are left. A
    // cancelled item is not in any count, so it is among them.
    const std::size_t left = outcome.planned - outcome.saved - outcome.failed - outcome.skipped;
    // At most one ending line is written, in this order of precedence: cancel, abort, stop, then a
    // disk that stopped answering.
    if (outcome.cancelled) {
        text += fmt::format("\nCancelled: {} {} not saved.", left,
                            left == 1 ? "file was" : "files were");
    } else if (outcome.aborted) {
        text += fmt::format("\nAborted after a write error: {} {} not saved.", left,
                            left == 1 ? "file was" : "files were");
    } else if (outcome.step.stopped) {
        text +=
            fmt::format("\nStopped: {} {} not saved.", left, left == 1 ? "file was" : "files were");
    } else if (const auto gone = outcome.step.unreadable.stoppedAnsweringAt()) {
        text += fmt::format(
            "\nThe saving ended early: the disk stopped answering at sector {}; {} {} not saved.",
            *gone, left, left == 1 ? "file was" : "files were");
    }
    // The sector count covers every file, including failed ones whose unreadable sectors were
    // merged.
    if (const std::uint64_t n = outcome.step.unreadable.count(); n > 0) {
        text += fmt::format("\n{} {} could not be read; {} saved as zeros.", n,
                            n == 1 ? "sector" : "sectors", n == 1 ? "it was" : "they were");
    }
    return text;
}

}  // namespace qvx
