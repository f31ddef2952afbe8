// The Advance Search's two steps (filesystems/advance_search.h) as the wizard's workers run
// them: the scan ending in the list of identified file systems; then, for the one the user
// picks, the reading of its folders and files into a tree. A stop keeps what was found.
#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/sector_source.h"
#include "filesystems/advance_search.h"
#include "wizard/file_system_partition_page.h"
#include "wizard/file_system_search_step.h"
#include "wizard/step_worker.h"

namespace qvx {

struct AdvanceSearchEnd {
    AdvanceSearchEnd() = default;
    explicit AdvanceSearchEnd(Error failure) : error(std::move(failure)) {}

    // Null when nothing could be identified (`error` says so) or the range could not be read.
    std::shared_ptr<const IdentifiedFileSystems> found;
    std::optional<Error> error;
};

StepWorker::Step<std::monostate, AdvanceSearchEnd> advanceSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume);

// Reads identified file system `number` (from 1) into a tree.
StepWorker::Step<std::monostate, FileSystemSearchEnd> identifiedFileSystemStep(
    std::shared_ptr<SectorSource> source, std::shared_ptr<const IdentifiedFileSystems> found,
    int number);

}  // namespace qvx
