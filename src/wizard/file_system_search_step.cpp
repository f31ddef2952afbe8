/*
 * Wraps the engine's Standard Search as a worker step. The step keeps its own sector source and
 * volume, and turns the search's result or its failure into one FileSystemSearchEnd value.
 */
#include "wizard/file_system_search_step.h"

#include <utility>

#include "filesystems/standard_search.h"

namespace qvx {

FileSystemSearchEnd searchEnd(Result<FileSystemSearch> search) {
    if (!search) {
        return FileSystemSearchEnd(search.error());
    }
    FileSystemSearchEnd end;
    // The search is moved into shared ownership, so copies of the end value point at one found
    // tree instead of copying it.
    end.search = std::make_shared<FileSystemSearch>(std::move(*search));
    return end;
}

StepWorker::Step<std::monostate, FileSystemSearchEnd> fileSystemSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume) {
    return [source = std::move(source), volume](StepReports<std::monostate>& reports,
                                                std::stop_token stop) {
        // The hold lives until the lambda returns, so it spans the whole search.
        const auto held = source->hold();
        return searchEnd(standardSearch(*source, volume, reports.observer(), stop));
    };
}

}  // namespace qvx
