/*
 * Turns an NTFS data locator into a FileDataPlan. Resident bytes are copied straight into the
 * plan. Ordinary non-resident data becomes sector extents built by walking the runs, with
 * addExtent merging neighbours. Compressed streams, and streams whose initialized size ends inside
 * a sector, are read whole through readNtfsData into inline bytes. Encrypted streams return the
 * error that readNtfsData gives for them.
 */
#include "filesystems/ntfs/ntfs_file_plan.h"

#include <algorithm>

#include "filesystems/ntfs/ntfs_file_data.h"

namespace qvx::ntfs {

namespace {

// The stream's bytes read whole, for what extents cannot say: decompression, or an initialized
// size that ends inside a sector.
Result<FileDataPlan> inlinePlan(SectorSource& source, const VolumeParameters& volume,
                                const FileDataLocator& locator, std::uint64_t size) {
    // The whole stream is held in memory here, so its size is bounded by kLargestInlineFile (256
    // MiB).
    if (size > kLargestInlineFile) {
        return Error{ErrorCode::Unsupported,
                     "The file is compressed and larger than 256 MiB; it is not recovered.",
                     std::nullopt};
    }
    FileDataPlan plan;
    plan.size = size;
    plan.inlineBytes.reserve(static_cast<std::size_t>(size));
    // The consumer appends each piece in order and always returns true, so the reading is never
    // ended early from this side.
    const auto read = readNtfsData(source, volume, locator, [&](ByteSpan piece) {
        plan.inlineBytes.insert(plan.inlineBytes.end(), piece.begin(), piece.end());
        return true;
    });
    if (!read) {
        return read.error();
    }
    return plan;
}

// Merges with the previous extent when both have the same kind and, for stored data, this one
// starts at the sector where the last ends. Example: last {100, 8} plus (108, 4) gives {100, 12}.
// Zero extents always merge, because their sector is irrelevant and is stored as 0.
void addExtent(FileDataPlan& plan, std::uint64_t sector, std::uint64_t count, bool zeros) {
    if (count == 0) {
        return;
    }
    if (!plan.extents.empty()) {
        DataExtent& last = plan.extents.back();
        if (last.zeros == zeros && (zeros || last.sector + last.sectorCount == sector)) {
            last.sectorCount += count;
            return;
        }
    }
    plan.extents.push_back({zeros ? 0 : sector, count, zeros});
}

}  // namespace

Result<FileDataPlan> planNtfsFile(SectorSource& source, const VolumeParameters& volume,
                                  const FileDataLocator& locator) {
    // Resident data needs no disk reads: the record's bytes are the plan.
    if (const auto* resident = std::get_if<NtfsResidentData>(&locator)) {
        if (resident->encrypted) {
            return readNtfsData(source, volume, locator, [](ByteSpan) { return true; }).error();
        }
        FileDataPlan plan;
        plan.size = resident->bytes.size();
        plan.inlineBytes = resident->bytes;
        return plan;
    }
    const auto* data = std::get_if<NtfsRunsData>(&locator);
    // Neither resident nor run data means an empty plan.
    if (data == nullptr) {
        return FileDataPlan{};
    }
    if (data->encrypted) {
        return readNtfsData(source, volume, locator, [](ByteSpan) { return true; }).error();
    }
    const std::uint64_t initialized = std::min(data->initializedSize, data->size);
    // Extents describe whole sectors. Decompression cannot be expressed as extents, and neither
    // can an initialized boundary inside a sector, where part of the sector is data and the rest
    // must read as zeros.
    if (data->compressionUnitClusters != 0 ||
        (initialized < data->size && initialized % kSectorSize != 0)) {
        return inlinePlan(source, volume, locator, data->size);
    }
    FileDataPlan plan;
    plan.size = data->size;
    // Sectors the stream covers, rounded up: a size of 1000 gives 2.
    const std::uint64_t wanted = (data->size + kSectorSize - 1) / kSectorSize;
    // Sectors that hold stored data. Example: initialized 1024 and size 4096 give readable 2 and
    // wanted 8.
    const std::uint64_t readable = initialized >= data->size ? wanted : initialized / kSectorSize;
    std::uint64_t done = 0;  // sectors of the stream planned
    for (const NtfsDataRun& run : data->runs) {
        if (done >= wanted) {
            break;
        }
        // A zero-length run, or one whose byte size would overflow 64 bits, marks the run list as
        // damaged.
        if (run.clusterCount == 0 || run.clusterCount > UINT64_MAX / volume.clusterBytes()) {
            return Error{ErrorCode::Damaged, "A data run of the file is damaged.", std::nullopt};
        }
        const std::uint64_t count =
            std::min(run.clusterCount * volume.sectorsPerCluster, wanted - done);
        if (run.sparse) {
            addExtent(plan, 0, count, true);
            done += count;
            continue;
        }
        const auto first = volume.clusterSector(run.firstCluster);
        const auto last = volume.clusterSector(run.firstCluster + run.clusterCount - 1);
        if (!first || !last) {
            return Error{ErrorCode::Damaged, "A run of the file lies outside the volume.",
                         std::nullopt};
        }
        // Past the initialized size the stream reads as zeros.
        const std::uint64_t stored = done < readable ? std::min(count, readable - done) : 0;
        addExtent(plan, *first, stored, false);
        addExtent(plan, 0, count - stored, true);
        done += count;
    }
    // Runs that cover fewer sectors than the size are treated as damage rather than padded.
    if (done < wanted) {
        return Error{ErrorCode::Damaged, "The file's data runs end before its size.", std::nullopt};
    }
    return plan;
}

}  // namespace qvx::ntfs
