#include "filesystems/ntfs/ntfs_validation.h"

#include <array>
#include <optional>
#include <vector>

#include "core/engine_step.h"
#include "filesystems/ntfs/boot_sector.h"

namespace qvx::ntfs {

namespace {

bool beginsWithFile(SectorSource& source, std::uint64_t sector, UnreadableSectors& unreadable) {
    std::array<std::byte, kSectorSize> buffer{};
    readRun(source, sector, 1, buffer, unreadable);
    return hasText(buffer, 0, "FILE");
}

// The parameters of the volume that `boot` (read at `bootSector`) describes, when its MFT or
// the MFT's mirror is where it says.
std::optional<VolumeParameters> parametersFrom(SectorSource& source, const BootSector& boot,
                                               std::uint64_t firstSector, ParametersOrigin origin,
                                               UnreadableSectors& unreadable) {
    VolumeParameters volume;
    volume.fileSystem = PartitionFileSystem::Ntfs;
    volume.origin = origin;
    volume.firstSector = firstSector;
    // The volume holds its sectors and the copy of the boot sector after them.
    volume.endSector =
        firstSector + boot.volumeBytes() / kSectorSize + boot.bytesPerSector / kSectorSize;
    volume.sectorsPerCluster = static_cast<std::uint32_t>(boot.clusterBytes / kSectorSize);
    volume.dataStart = firstSector;
    volume.clusterCount = boot.clusterCount();
    volume.ntfs.mftRecordBytes = boot.recordBytes;
    volume.ntfs.indexRecordBytes = boot.indexRecordBytes;
    const std::uint64_t mft = *volume.clusterSector(boot.mftCluster);
    const std::uint64_t mirror = *volume.clusterSector(boot.mftMirrorCluster);
    volume.ntfs.mftStart = beginsWithFile(source, mft, unreadable) ? mft : 0;
    volume.ntfs.mftMirrorStart = beginsWithFile(source, mirror, unreadable) ? mirror : 0;
    if (volume.ntfs.mftStart == 0 && volume.ntfs.mftMirrorStart == 0) {
        return std::nullopt;
    }
    return volume;
}

}  // namespace

Result<VolumeParameters> validateNtfs(SectorSource& source, std::uint64_t firstSector,
                                      std::uint64_t endSector, UnreadableSectors& unreadable) {
    // The boot sector, then its copy in the last sector of the partition (the last 512 bytes,
    // or the last 4096 on a disk of 4096-byte sectors).
    std::vector<std::pair<std::uint64_t, ParametersOrigin>> candidates = {
        {firstSector, ParametersOrigin::BootSector}};
    for (std::uint64_t back : {1u, 8u}) {
        if (endSector >= firstSector + back + 1) {
            candidates.emplace_back(endSector - back, ParametersOrigin::BackupBootSector);
        }
    }
    for (const auto& [sector, origin] : candidates) {
        std::array<std::byte, kSectorSize> buffer{};
        readRun(source, sector, 1, buffer, unreadable);
        const BootSectorParse parse = parseBootSector(buffer);
        if (parse.verdict != BootSectorVerdict::Valid) {
            continue;
        }
        if (auto volume = parametersFrom(source, parse.fields, firstSector, origin, unreadable)) {
            return *volume;
        }
    }
    return Error{ErrorCode::Damaged,
                 "No usable NTFS boot sector: neither the partition's first sector nor its last "
                 "one describes an MFT that is there.",
                 firstSector};
}

}  // namespace qvx::ntfs
