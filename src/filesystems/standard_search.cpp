/*
 * Picks the search by the file system the user chose: NTFS runs the NTFS search over the volume's
 * sectors, and every other choice runs the FAT search, which gets the file system along with the
 * range.
 */
#include "filesystems/standard_search.h"

#include <utility>

#include "filesystems/fat/fat_standard_search.h"
#include "filesystems/ntfs/ntfs_standard_search.h"

namespace qvx {

Result<FileSystemSearch> standardSearch(SectorSource& source, const VolumeRange& volume,
                                        EngineObserver& observer, std::stop_token stop) {
    if (volume.fileSystem == PartitionFileSystem::Ntfs) {
        return ntfs::standardNtfsSearch(source, volume.firstSector, volume.endSector, observer,
                                        std::move(stop));
    }
    return fat::standardFatSearch(source, {volume.fileSystem, volume.firstSector, volume.endSector},
                                  observer, std::move(stop));
}

}  // namespace qvx
