/*
 * Reads byte ranges of a non-resident stream described by its runs. read walks the runs in order,
 * tracking where each run starts in the stream, and copies the overlapping parts through
 * readVolumeBytes. readVolumeBytes turns a volume byte offset into sector reads of at most
 * kMostSectorsPerRead sectors each, using a scratch buffer when the range is not sector-aligned.
 * Both return whether every read succeeded. toLocatorRuns converts DataRun lists into locator
 * runs, marking a run sparse when it has no LCN.
 */
#include "filesystems/ntfs/stream_reader.h"

#include <algorithm>
#include <cstring>

#include "core/engine_step.h"

namespace qvx::ntfs {

bool StreamReader::read(std::uint64_t offset, std::span<std::byte> out) {
    // Zero-filling first leaves sparse parts, and any part past the last run, as zeros.
    std::fill(out.begin(), out.end(), std::byte{0});
    const std::uint64_t clusterBytes = volume_.clusterBytes();
    // A cluster size of 0 would make the overflow check below divide by zero.
    if (clusterBytes == 0) {
        return false;
    }
    bool whole = true;
    std::uint64_t runStart = 0;  // first byte of the stream that the run holds
    for (const NtfsDataRun& run : runs_) {
        if (out.empty()) {
            break;
        }
        // When a run's size would overflow, the walk stops and the rest of the output stays zero.
        if (run.clusterCount > UINT64_MAX / clusterBytes) {
            break;
        }
        const std::uint64_t runBytes = run.clusterCount * clusterBytes;
        if (runStart > UINT64_MAX - runBytes) {
            break;
        }
        const std::uint64_t runEnd = runStart + runBytes;
        // Runs that end at or before the offset are skipped. Example: with 4096-byte clusters and
        // runs of 2 and 3 clusters, offset 10000 skips the first run (ends at 8192) and starts
        // 1808 bytes into the second.
        if (offset < runEnd) {
            const std::uint64_t within = offset - runStart;
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), runEnd - offset));
            if (!run.sparse) {
                // A failed read clears `whole`, but the remaining runs are still read.
                whole =
                    readVolumeBytes(run.firstCluster * clusterBytes + within, out.first(length)) &&
                    whole;
            }
            out = out.subspan(length);
            offset += length;
        }
        runStart = runEnd;
    }
    return whole;
}

bool StreamReader::readVolumeBytes(std::uint64_t volumeByte, std::span<std::byte> out) {
    bool whole = true;
    while (!out.empty()) {
        const std::uint64_t sector = volume_.dataStart + volumeByte / kSectorSize;
        const std::size_t skip = static_cast<std::size_t>(volumeByte % kSectorSize);
        // Example: skip 100 and 1000 bytes wanted give (100 + 1000 + 511) / 512 = 3 sectors.
        const std::uint64_t wanted = (skip + out.size() + kSectorSize - 1) / kSectorSize;
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, kMostSectorsPerRead));
        const std::size_t bytes = std::size_t{count} * kSectorSize;
        const std::size_t useful = std::min(out.size(), bytes - skip);
        // A read that is aligned and fills whole sectors goes straight into `out`. Otherwise it
        // goes through scratch and only the useful bytes are copied.
        if (skip == 0 && useful == bytes) {
            whole = readRun(source_, sector, count, out.first(bytes), unreadable_) && whole;
        } else {
            scratch_.resize(bytes);
            whole = readRun(source_, sector, count, scratch_, unreadable_) && whole;
            std::memcpy(out.data(), scratch_.data() + skip, useful);
        }
        out = out.subspan(useful);
        volumeByte += useful;
    }
    return whole;
}

std::vector<NtfsDataRun> toLocatorRuns(const std::vector<DataRun>& runs) {
    std::vector<NtfsDataRun> out;
    out.reserve(runs.size());
    for (const DataRun& run : runs) {
        // A run without an LCN becomes sparse, with cluster 0.
        out.push_back({run.lcn.value_or(0), run.clusters, !run.lcn.has_value()});
    }
    return out;
}

}  // namespace qvx::ntfs
