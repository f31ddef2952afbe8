// Saving found files: the one step that copies what a search found out of the source disk
// into a destination folder.
//
// It works from a plan of values (each file's name, where its bytes lie on the source, the
// folder it goes to), never from pointers into what a window shows: the window may change or
// empty its lists while the copy runs on a worker. Every file is written through the one
// writer (OutputFolder): no symbolic link is followed, no existing file is replaced (a taken
// name gets the next free numbered one, and the report says so), and no file is left cut
// short under its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_data.h"
#include "results/save_answers.h"

namespace qvx {

// Bytes that lie one after the other on the source: `byteLength` bytes from the first byte of
// `firstSector` (a carved picture).
struct SectorExtent {
    std::uint64_t firstSector = 0;
    std::uint64_t byteLength = 0;
};

// A found file's data as its file system planned it (chains, runs, sparse runs, resident
// bytes), and the modification time the saved file keeps (its entry's; none: now).
struct FoundFileBytes {
    FileDataPlan data;
    std::optional<std::timespec> modified;
};

// Where a planned file's bytes are: a carved picture's sectors, or a found file's data.
using SaveBytes = std::variant<SectorExtent, FoundFileBytes>;

struct SaveItem {
    std::string name;  // the file's name in its folder: one path component
    SaveBytes bytes;
    // The folder below the destination, components separated by '/'; empty: the destination.
    std::string folder;
};

struct SavePlan {
    std::filesystem::path destination;  // made when missing
    std::vector<SaveItem> items;
};

// What became of one planned file. Exactly one of: saved under its name (replacing a file of
// that name when the user said so), saved under another name because its name was taken
// (renamed), left out because the user said to skip it, not saved (failure says why).
struct SaveReport {
    std::size_t item = 0;  // its place in the plan
    std::string requestedName;
    std::string savedName;  // with its folder below the destination; empty when not saved
    bool renamed = false;
    std::optional<Error> failure;
    std::uint64_t unreadableSectors = 0;  // of its sectors, saved as zeros
    bool replaced = false;
    bool skipped = false;
};

// What a save asks while it writes, from the thread that runs it (an answer may take the user's
// time; the step waits). Without them a taken name gets the next free numbered name and a
// file that cannot be written is reported and the next one tried.
struct SaveQuestions {
    // A planned name is taken in its destination folder ("Replace File Confirmation").
    ReplacePolicy::Ask replace;
    // A file could not be written to the destination ("Error Writing Destination").
    WriteErrorPolicy::Ask writeError;
};

struct SaveOutcome {
    // stopped: the stop token ended the saving before the last file (the file being written
    // then is removed and not reported); found: the files saved; unreadable: their sectors
    // that could not be read.
    StepOutcome step;
    std::filesystem::path destination;
    std::size_t planned = 0;
    std::size_t saved = 0;  // renamed ones included
    std::size_t renamed = 0;
    std::size_t replaced = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    bool cancelled = false;  // "Cancel" was the answer to a taken name: no file after it saved
    bool aborted = false;    // "Abort" was the answer to a write error: the same
    // The first reports of renamed and failed files, for a summary (the counts are complete).
    std::vector<SaveReport> noted;
    static constexpr std::size_t kMaxNoted = 10;
};

// Saves the plan's files in plan order, reading them from `source`. Reports every file to
// `sink` as it is done; progress (share of the bytes, bar text "Completed ") and
// "Files  n of m" (ProgressLabel) to `observer`. A file that cannot be saved is reported and
// the next one is tried (or `questions` decide), unless the disk stopped answering (the
// outcome's unreadable sectors say where): then the saving ends there. An Error when the
// destination cannot be opened.
[[nodiscard]] Result<SaveOutcome> saveFiles(SectorSource& source, const SavePlan& plan,
                                            FoundSink<SaveReport>& sink, EngineObserver& observer,
                                            std::stop_token stop = {},
                                            const SaveQuestions& questions = {});

// Lines for the user: how many were saved and where, which got a new name, how many replaced a
// file or were skipped, which failed and why, whether the saving was stopped, cancelled or
// aborted, and the sectors that could not be read.
std::string saveSummary(const SaveOutcome& outcome);

}  // namespace qvx
