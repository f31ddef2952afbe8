// The Standard Search of a FAT16, FAT32 or NTFS volume as the wizard's worker runs it: the
// engine's search over the chosen sectors, the whole result handed back as one value at the
// end (a stopped search hands back what it found).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/file_system_search.h"
#include "wizard/file_system_partition_page.h"
#include "wizard/step_worker.h"

namespace qvx {

struct FileSystemSearchEnd {
    FileSystemSearchEnd() = default;
    explicit FileSystemSearchEnd(Error failure) : error(std::move(failure)) {}

    // What was found, stopped or not; null when the volume could not be read at all.
    std::shared_ptr<FileSystemSearch> search;
    std::optional<Error> error;  // why there is no search
};

// The end a finished search (or its failure) makes.
FileSystemSearchEnd searchEnd(Result<FileSystemSearch> search);

// The search reports nothing until it ends: the tree is shown whole.
StepWorker::Step<std::monostate, FileSystemSearchEnd> fileSystemSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume);

}  // namespace qvx
