/*
 * Finds the runs of the $MFT stream so that the other MFT records can be read. locateMft reads
 * record 0 at the boot sector's MFT position, falling back on the mirror. addExtensionPieces then
 * reads each extension record that record 0's attribute list names for $DATA, going through the
 * runs known so far, and merges that record's $DATA attributes in. streamSector maps a byte offset
 * within such a run list to a disk sector.
 */
#include "filesystems/ntfs/mft_layout.h"

#include <set>

#include "core/engine_step.h"
#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/ntfs_file.h"
#include "filesystems/ntfs/stream_reader.h"
#include "filesystems/ntfs/update_sequence.h"

namespace qvx::ntfs {

namespace {

// Record 0 read at `sector`, summarised; nothing when it is not a usable $MFT record.
std::optional<NtfsFile> readMftRecord(SectorSource& source, const VolumeParameters& volume,
                                      std::uint64_t sector, UnreadableSectors& unreadable) {
    // A start of 0 stands for an MFT position that was not found.
    if (sector == 0) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes(volume.ntfs.mftRecordBytes);
    readRun(source, sector, static_cast<std::uint32_t>(bytes.size() / kSectorSize), bytes,
            unreadable);
    if (applyUpdateSequence(bytes, "FILE") == FixupVerdict::NotARecord) {
        return std::nullopt;
    }
    const auto record = parseMftRecord(bytes);
    // Only a base record can describe the $MFT, and its unnamed $DATA must be non-resident, since
    // its runs are what the caller needs.
    if (!record || record->isExtension()) {
        return std::nullopt;
    }
    NtfsFile file = summarizeRecord(*record, 0, sector, volume.clusterCount);
    const DataStream* data = file.stream("");
    if (data == nullptr || !std::holds_alternative<NtfsRunsData>(data->locator())) {
        return std::nullopt;
    }
    return file;
}

// Adds the $DATA pieces that the attribute list of record 0 keeps in other records, reading
// them through the runs known so far.
void addExtensionPieces(SectorSource& source, const VolumeParameters& volume, NtfsFile& mft,
                        UnreadableSectors& unreadable) {
    std::set<std::uint64_t> read;
    for (const AttributeListEntry& entry : mft.listEntries) {
        const std::uint64_t number = recordNumberOf(entry.reference);
        // Each record number is read only once, and record 0 itself is skipped because its
        // attributes are already in hand.
        if (entry.type != kData || number == 0 || !read.insert(number).second) {
            continue;
        }
        // The runs are taken anew for each entry, after the pieces added so far.
        const auto runs = std::get<NtfsRunsData>(mft.stream("")->locator()).runs;
        std::vector<std::byte> bytes(volume.ntfs.mftRecordBytes);
        StreamReader(source, volume, runs, unreadable)
            .read(number * volume.ntfs.mftRecordBytes, bytes);
        if (applyUpdateSequence(bytes, "FILE") == FixupVerdict::NotARecord) {
            continue;
        }
        auto record = parseMftRecord(bytes);
        // Only an extension whose base is record 0 belongs to the $MFT. Every attribute except
        // $DATA is dropped before merging.
        if (!record || !record->isExtension() || recordNumberOf(record->baseReference) != 0) {
            continue;
        }
        std::erase_if(record->attributes, [](const Attribute& a) { return a.type != kData; });
        mft.addAttributes(*record, volume.clusterCount);
    }
}

}  // namespace

Result<MftLayout> locateMft(SectorSource& source, const VolumeParameters& volume,
                            UnreadableSectors& unreadable) {
    if (volume.ntfs.mftRecordBytes == 0 || volume.clusterBytes() == 0) {
        return Error{ErrorCode::InvalidArgument, "The volume's MFT record size is not known.",
                     std::nullopt};
    }
    MftLayout layout;
    auto mft = readMftRecord(source, volume, volume.ntfs.mftStart, unreadable);
    if (!mft) {
        // fromMirror is set as soon as the mirror is tried. If the mirror also fails, the error
        // below is returned instead.
        mft = readMftRecord(source, volume, volume.ntfs.mftMirrorStart, unreadable);
        layout.fromMirror = true;
    }
    if (!mft) {
        return Error{ErrorCode::Damaged,
                     "The MFT's first record is unreadable, and so is its copy in the mirror.",
                     volume.ntfs.mftStart};
    }
    addExtensionPieces(source, volume, *mft, unreadable);
    const DataStream& data = *mft->stream("");
    layout.damaged = data.damaged();
    layout.runs = std::get<NtfsRunsData>(data.locator()).runs;
    // A trailing partial record is not counted.
    layout.records = data.size() / volume.ntfs.mftRecordBytes;
    return layout;
}

std::optional<std::uint64_t> streamSector(std::span<const NtfsDataRun> runs,
                                          const VolumeParameters& volume, std::uint64_t offset) {
    const std::uint64_t clusterBytes = volume.clusterBytes();
    if (clusterBytes == 0) {
        return std::nullopt;
    }
    std::uint64_t cluster = offset / clusterBytes;
    for (const NtfsDataRun& run : runs) {
        // The cluster index drops by the length of each run passed. With 4096-byte clusters,
        // offset 10,000 is cluster 2, and runs of 2 and 5 clusters place it at the first cluster
        // of the second run.
        if (cluster < run.clusterCount) {
            if (run.sparse) {
                return std::nullopt;
            }
            const auto first = volume.clusterSector(run.firstCluster + cluster);
            if (!first) {
                return std::nullopt;
            }
            // The sector within the cluster comes from the offset's remainder inside that cluster.
            return *first + (offset % clusterBytes) / kSectorSize;
        }
        cluster -= run.clusterCount;
    }
    return std::nullopt;
}

}  // namespace qvx::ntfs
