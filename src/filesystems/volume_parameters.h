// The layout of one FAT16, FAT32 or NTFS volume: everything the readers need to turn a
// cluster number into a sector. Filled by validation from a boot sector, by the inference from
// directory clusters, or from a file system that the Advance Search identified.
#pragma once

#include <cstdint>
#include <optional>

#include "partitions/partition_entry.h"

namespace qvx {

// Where a volume's layout was learnt; the lower ones are guesses and are said so to the user.
enum class ParametersOrigin {
    BootSector,        // the volume's own boot sector
    BackupBootSector,  // FAT32: the copy at +6; NTFS: the copy in the volume's last sector
    Inferred,          // worked out from the positions of directory clusters
    AdvanceSearch,     // a file system that the Advance Search identified
};

struct FatLayout {
    std::uint32_t sectorsPerFat = 0;    // SPF
    std::uint32_t rootSectors = 0;      // FAT16: root entry count / 16; FAT32: 0
    std::uint64_t rootDirSector = 0;    // FAT16: first sector of the root directory
    std::uint32_t rootCluster = 0;      // FAT32: first cluster of the root directory
    std::uint32_t reservedSectors = 0;  // before the first FAT
    std::uint64_t firstFat = 0;         // absolute sector; 0 when the FATs were not found
    std::uint64_t secondFat = 0;        // absolute sector; 0 when unknown
};

struct NtfsLayout {
    std::uint64_t mftStart = 0;        // absolute sector of MFT record 0; 0 when unusable
    std::uint64_t mftMirrorStart = 0;  // absolute sector of the MFT mirror; 0 when unusable
    std::uint32_t mftRecordBytes = 0;
    std::uint32_t indexRecordBytes = 0;
};

struct VolumeParameters {
    PartitionFileSystem fileSystem = PartitionFileSystem::Fat16;
    ParametersOrigin origin = ParametersOrigin::BootSector;
    std::uint64_t firstSector = 0;  // the volume's first sector (its boot sector)
    std::uint64_t endSector = 0;    // the first sector after the volume
    std::uint32_t sectorsPerCluster = 0;
    // First sector of the first data cluster: cluster 2 on FAT, cluster 0 (the volume's first
    // sector) on NTFS. Kept instead of "Cluster0Start", which can lie before sector 0.
    std::uint64_t dataStart = 0;
    // Data clusters the volume holds; cluster numbers run from firstClusterNumber() to
    // firstClusterNumber() + clusterCount - 1.
    std::uint64_t clusterCount = 0;
    FatLayout fat;    // FAT16 and FAT32 only
    NtfsLayout ntfs;  // NTFS only

    bool isFat() const { return fileSystem != PartitionFileSystem::Ntfs; }
    std::uint64_t firstClusterNumber() const { return isFat() ? 2 : 0; }
    std::uint64_t clusterBytes() const { return std::uint64_t{sectorsPerCluster} * 512; }

    // The first sector of `cluster`, or nothing for a cluster outside the volume.
    std::optional<std::uint64_t> clusterSector(std::uint64_t cluster) const {
        const std::uint64_t first = firstClusterNumber();
        if (sectorsPerCluster == 0 || cluster < first || cluster - first >= clusterCount) {
            return std::nullopt;
        }
        const std::uint64_t offset = (cluster - first) * sectorsPerCluster;
        if (offset > UINT64_MAX - dataStart) {
            return std::nullopt;
        }
        return dataStart + offset;
    }

    // The value the tables show as "Cluster0Start": where cluster 0 would begin (may be < 0).
    std::int64_t cluster0Start() const {
        return static_cast<std::int64_t>(dataStart) -
               static_cast<std::int64_t>(firstClusterNumber() * sectorsPerCluster);
    }
};

// The volume that the reading steps after a search work on: the parameters the search
// validated, inferred or picked, and which identified file system it is (Advance Search).
struct ActiveFileSystem {
    VolumeParameters volume;
    int identifiedNumber = 0;  // 1, 2, ... in the Advance Search; 0 in the Standard Search

    std::string_view name() const { return fileSystemName(volume.fileSystem); }
};

}  // namespace qvx
