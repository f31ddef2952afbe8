/*
 * Holds one volume's FAT bytes and walks cluster chains over them. entry decodes a cluster's value
 * by width (4 bytes on FAT32, else 2), isEndMark classifies that value, and follow joins the two
 * into a bounded walk that reports why it ended. Nothing changes after construction.
 */
#include "filesystems/fat/fat_table.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qvx::fat {

FatTable::FatTable(PartitionFileSystem fileSystem, std::vector<std::byte> bytes,
                   std::uint64_t clusterCount)
    : fileSystem_(fileSystem), bytes_(std::move(bytes)), clusterCount_(clusterCount) {}

std::uint32_t FatTable::entry(std::uint32_t cluster) const {
    const ByteSpan bytes(bytes_);
    if (fileSystem_ == PartitionFileSystem::Fat32) {
        // The top 4 bits are masked off, so 0xF0000005 reads as 5. The cluster is widened before
        // the multiply, so the offset cannot overflow 32 bits.
        return le32(bytes, std::size_t{cluster} * 4) & 0x0FFFFFFF;
    }
    return le16(bytes, std::size_t{cluster} * 2);
}

bool FatTable::isEndMark(std::uint32_t value) const {
    return fileSystem_ == PartitionFileSystem::Fat32 ? value >= 0x0FFFFFF8 : value >= 0xFFF8;
}

Chain FatTable::follow(std::uint32_t first, std::uint64_t maxClusters) const {
    Chain chain;
    if (!inVolume(first)) {
        chain.end = ChainEnd::OutOfVolume;
        return chain;
    }
    if (!loaded()) {
        chain.clusters.push_back(first);
        chain.end = ChainEnd::NoTable;
        return chain;
    }
    // With 1000 clusters and maxClusters 5000, the walk stops after 1000 clusters.
    const std::uint64_t limit = std::min(maxClusters, clusterCount_);
    // Chains mostly run forwards, and only a step back can close a loop: the set of clusters
    // seen is built at the first step back and kept from then on.
    std::unordered_set<std::uint32_t> seen;
    bool steppedBack = false;
    std::uint32_t cluster = first;
    while (true) {
        // For the chain 5, 6, 9, 7, the walk steps back at 7. Clusters 5, 6 and 9 enter the set,
        // so a later return to any of them ends as Loop.
        if (!steppedBack && !chain.clusters.empty() && cluster <= chain.clusters.back()) {
            steppedBack = true;
            seen.insert(chain.clusters.begin(), chain.clusters.end());
        }
        if (steppedBack && !seen.insert(cluster).second) {
            chain.end = ChainEnd::Loop;
            return chain;
        }
        chain.clusters.push_back(cluster);
        if (chain.clusters.size() >= limit) {
            chain.end = ChainEnd::LimitReached;
            return chain;
        }
        const std::uint32_t next = entry(cluster);
        if (isEndMark(next)) {
            chain.end = ChainEnd::EndMark;
            return chain;
        }
        // Checked before inVolume, so a cut chain reports Free rather than OutOfVolume.
        if (next == 0) {
            chain.end = ChainEnd::Free;
            return chain;
        }
        if (!inVolume(next)) {
            chain.end = ChainEnd::OutOfVolume;
            return chain;
        }
        cluster = next;
    }
}

}  // namespace qvx::fat
