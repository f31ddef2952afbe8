#include "wizard/file_system_advance_step.h"

#include <utility>

namespace qvx {

StepWorker::Step<std::monostate, AdvanceSearchEnd> advanceSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume) {
    return [source = std::move(source), volume](StepReports<std::monostate>& reports,
                                                std::stop_token stop) {
        const auto held = source->hold();
        auto found = std::make_shared<IdentifiedFileSystems>();
        found->searched = volume.fileSystem;
        if (volume.fileSystem == PartitionFileSystem::Ntfs) {
            auto search = ntfs::advanceNtfsSearch(*source, volume.firstSector, volume.endSector,
                                                  reports.observer(), stop);
            if (!search) {
                return AdvanceSearchEnd(search.error());
            }
            found->rows = ntfs::identifiedRows(*search);
            found->outcome = search->scan.outcome;
            found->ntfsSearch = std::move(*search);
        } else {
            found->fatScan = fat::advanceFatScan(*source, volume.firstSector, volume.endSector,
                                                 reports.observer(), stop);
            found->rows =
                fat::analyseFileSystems(found->fatScan, volume.fileSystem, reports.observer());
            found->outcome = found->fatScan.outcome;
            if (found->rows.empty()) {
                return AdvanceSearchEnd(
                    Error{ErrorCode::NotFound, std::string(fat::kNoFileSystemIdentified), {}});
            }
        }
        AdvanceSearchEnd end;
        end.found = std::move(found);
        return end;
    };
}

StepWorker::Step<std::monostate, FileSystemSearchEnd> identifiedFileSystemStep(
    std::shared_ptr<SectorSource> source, std::shared_ptr<const IdentifiedFileSystems> found,
    int number) {
    return [source = std::move(source), found = std::move(found), number](
               StepReports<std::monostate>& reports, std::stop_token stop) {
        const auto held = source->hold();
        FileSystemSearchEnd end;
        if (found->searched == PartitionFileSystem::Ntfs) {
            if (number < 1 ||
                static_cast<std::size_t>(number) > found->ntfsSearch.fileSystems.size()) {
                return FileSystemSearchEnd(
                    Error{ErrorCode::InvalidArgument, "No such file system was identified.", {}});
            }
            end.search = std::make_shared<FileSystemSearch>(ntfs::advanceNtfsTree(
                found->ntfsSearch, static_cast<std::size_t>(number), reports.observer()));
        } else {
            auto search = fat::readIdentifiedFileSystem(*source, found->fatScan, found->rows,
                                                        number, reports.observer(), stop);
            if (!search) {
                return FileSystemSearchEnd(search.error());
            }
            end.search = std::make_shared<FileSystemSearch>(std::move(*search));
        }
        end.search->outcome.unreadable.merge(found->outcome.unreadable);
        return end;
    };
}

}  // namespace qvx
