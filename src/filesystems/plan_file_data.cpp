#include "filesystems/plan_file_data.h"

#include <variant>

#include "filesystems/fat/fat_file_data.h"
#include "filesystems/fat/fat_table.h"

namespace qvx {

Result<FileDataPlan> planRunsData(const VolumeParameters& volume, const NtfsRunsData& data) {
    FileDataPlan plan;
    plan.size = data.size;
    std::uint64_t bytes = 0;
    for (const NtfsDataRun& run : data.runs) {
        if (bytes >= data.size) {
            break;
        }
        if (run.clusterCount == 0 || run.clusterCount > UINT64_MAX / volume.clusterBytes()) {
            return Error{ErrorCode::Damaged, "a data run of the file is damaged", {}};
        }
        const std::uint64_t sectors = run.clusterCount * volume.sectorsPerCluster;
        if (run.sparse) {
            plan.extents.push_back({0, sectors, true});
        } else {
            const auto first = volume.clusterSector(run.firstCluster);
            const auto last = volume.clusterSector(run.firstCluster + run.clusterCount - 1);
            if (!first || !last) {
                return Error{
                    ErrorCode::Damaged, "a data run of the file lies outside the volume", {}};
            }
            plan.extents.push_back({*first, sectors, false});
        }
        bytes += run.clusterCount * volume.clusterBytes();
    }
    if (bytes < data.size) {
        return Error{ErrorCode::Damaged, "the file's data runs end before its size", {}};
    }
    return plan;
}

Result<FileDataPlan> planFileData(const FileSystemSearch& search, const FoundEntry& file) {
    const VolumeParameters& volume = search.active.volume;
    return std::visit(
        [&](const auto& data) -> Result<FileDataPlan> {
            using Data = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<Data, NoFileData>) {
                return FileDataPlan{};
            } else if constexpr (std::is_same_v<Data, NtfsResidentData>) {
                FileDataPlan plan;
                plan.size = data.bytes.size();
                plan.inlineBytes = data.bytes;
                return plan;
            } else if constexpr (std::is_same_v<Data, NtfsRunsData>) {
                return planRunsData(volume, data);
            } else {
                const fat::FatTable none(volume.fileSystem, {}, volume.clusterCount);
                return fat::planFatFile(volume, search.fatTable ? *search.fatTable : none,
                                        file.data);
            }
        },
        file.data);
}

}  // namespace qvx
