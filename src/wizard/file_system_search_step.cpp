#include "wizard/file_system_search_step.h"

#include "filesystems/fat/fat_standard_search.h"
#include "filesystems/ntfs/ntfs_standard_search.h"

namespace qvx {

StepWorker::Step<std::monostate, FileSystemSearchEnd> fileSystemSearchStep(
    std::shared_ptr<SectorSource> source, FileSystemVolume volume) {
    return [source = std::move(source), volume](StepReports<std::monostate>& reports,
                                                std::stop_token stop) {
        const auto held = source->hold();
        Result<FileSystemSearch> search =
            volume.fileSystem == PartitionFileSystem::Ntfs
                ? ntfs::standardNtfsSearch(*source, volume.firstSector, volume.endSector,
                                           reports.observer(), stop)
                : fat::standardFatSearch(*source,
                                         {volume.fileSystem, volume.firstSector, volume.endSector},
                                         reports.observer(), stop);
        if (!search) {
            return FileSystemSearchEnd(search.error());
        }
        FileSystemSearchEnd end;
        end.search = std::make_shared<FileSystemSearch>(std::move(*search));
        return end;
    };
}

}  // namespace qvx
