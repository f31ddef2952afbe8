/*
 * Dispatches on the kind of data a found entry holds: no data gives an empty plan, NTFS resident
 * or run data goes to the NTFS planner, and every other kind goes to the FAT planner with the
 * search's FAT table.
 */
#include "filesystems/plan_file_data.h"

#include <variant>

#include "filesystems/fat/fat_file_data.h"
#include "filesystems/fat/fat_table.h"
#include "filesystems/ntfs/ntfs_file_plan.h"

namespace qvx {

Result<FileDataPlan> planFileData(SectorSource& source, const FileSystemSearch& search,
                                  const FoundEntry& file) {
    const VolumeParameters& volume = search.active.volume;
    return std::visit(
        [&](const auto& data) -> Result<FileDataPlan> {
            using Data = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<Data, NoFileData>) {
                return FileDataPlan{};
            } else if constexpr (std::is_same_v<Data, NtfsResidentData> ||
                                 std::is_same_v<Data, NtfsRunsData>) {
                return ntfs::planNtfsFile(source, volume, file.data);
            } else {
                // With no FAT table from the search, an empty table sized to the volume's cluster
                // count is passed instead.
                const fat::FatTable none(volume.fileSystem, {}, volume.clusterCount);
                return fat::planFatFile(volume, search.fatTable ? *search.fatTable : none,
                                        file.data);
            }
        },
        file.data);
}

}  // namespace qvx
