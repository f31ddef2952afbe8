/*
 * Wraps the two Advance Search calls as step-worker steps. Each lambda owns a shared pointer to
 * the sector source, holds the source for the whole run, and turns the search result into the end
 * value that the page's callback receives.
 */
#include "wizard/file_system_advance_step.h"

#include <utility>

namespace qvx {

StepWorker::Step<std::monostate, AdvanceSearchEnd> advanceSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume) {
    return [source = std::move(source), volume](StepReports<std::monostate>& reports,
                                                std::stop_token stop) {
        // The hold lives until the lambda returns, so it covers the entire scan.
        const auto held = source->hold();
        auto found = advanceSearch(*source, volume, reports.observer(), stop);
        if (!found) {
            // On failure only the error is set, and found stays null.
            return AdvanceSearchEnd(found.error());
        }
        AdvanceSearchEnd end;
        end.found = std::make_shared<const IdentifiedFileSystems>(std::move(*found));
        return end;
    };
}

StepWorker::Step<std::monostate, FileSystemSearchEnd> identifiedFileSystemStep(
    std::shared_ptr<SectorSource> source, std::shared_ptr<const IdentifiedFileSystems> found,
    int number) {
    return [source = std::move(source), found = std::move(found), number](
               StepReports<std::monostate>& reports, std::stop_token stop) {
        const auto held = source->hold();
        return searchEnd(
            searchIdentifiedFileSystem(*source, *found, number, reports.observer(), stop));
    };
}

}  // namespace qvx
