// A counted save plan turned into what the saving step writes: each file's data planned by the
// file system that found it, with the time its entry gives. Shared by every front end that
// saves found files, so that a file is planned the same way wherever it is saved from.
#pragma once

#include <cstddef>
#include <ctime>
#include <stop_token>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_system_search.h"
#include "results/save_plan.h"
#include "results/save_step.h"

namespace qvx {

struct UnplannedFile {
    std::string path;  // below the destination: folder and name
    Error why;
};

struct FoundFileItems {
    std::vector<SaveItem> items;
    // For each item: its data was gathered over free clusters by guess ("possibly fragmented").
    std::vector<bool> gathered;
    // Files whose data could not be planned (outside the volume, an unreadable record); the
    // other files are still saved.
    std::vector<UnplannedFile> unplanned;
    bool stopped = false;  // the stop token ended the planning before the plan's end
};

// The plan's files, in plan order, each with its data planned on `source` (read only for NTFS
// data that must be decompressed). A stop ends the planning between two files.
FoundFileItems foundFileItems(SectorSource& source, const FileSystemSearch& search,
                              const FileSavePlan& plan, std::stop_token stop = {});

// A point in time as the writer sets it on a saved file.
std::timespec toTimespec(std::chrono::system_clock::time_point when);

}  // namespace qvx
