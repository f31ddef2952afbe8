// What locates a found file's bytes on the disk, carried by its row instead of hidden text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace qvx {

// No data: a folder, or an empty file.
struct NoFileData {};

// A live FAT file: follow its chain from firstCluster for `size` bytes; when the chain ends
// early (a reformatted volume's empty FAT) the rest is gathered over free clusters.
struct FatChainData {
    std::uint32_t firstCluster = 0;
    std::uint64_t size = 0;
};

// A deleted FAT file: its chain is gone, so its bytes are gathered from firstCluster on over
// the clusters the FAT marks free, skipping those of live files. The result is a guess.
struct FatFreeClusterData {
    std::uint32_t firstCluster = 0;
    std::uint64_t size = 0;
};

// One NTFS data run: clusterCount clusters from firstCluster, or a sparse run of zeros.
struct NtfsDataRun {
    std::uint64_t firstCluster = 0;  // unused when sparse
    std::uint64_t clusterCount = 0;
    bool sparse = false;
};

// Non-resident NTFS data: the runs in order; bytes past initializedSize read as zeros.
struct NtfsRunsData {
    std::vector<NtfsDataRun> runs;
    std::uint64_t size = 0;
    std::uint64_t initializedSize = 0;
    // Clusters per LZNT1 compression unit; 0 when the stream is stored plain.
    std::uint32_t compressionUnitClusters = 0;
    bool encrypted = false;  // its bytes are ciphertext: reported unreadable, never saved
};

// Resident NTFS data: the bytes themselves, copied out of the MFT record.
struct NtfsResidentData {
    std::vector<std::byte> bytes;
    bool encrypted = false;
};

using FileDataLocator =
    std::variant<NoFileData, FatChainData, FatFreeClusterData, NtfsRunsData, NtfsResidentData>;

}  // namespace qvx
