/*
 * Works out, after a raw scan, the MFT record number of each found record and which NTFS volume
 * each found record and index block belongs to. assignRecordNumbers matches folder records against
 * directory entries of the found index blocks, then numbers the rest from their predecessor.
 * identifyFileSystems first builds a volume from each boot sector that leads to an MFT record. It
 * then infers further volumes from pairs of unassigned folders whose first index blocks were
 * found. Identification marks, releases and claims records for each candidate through the shared
 * fileSystem field, where 0 means unassigned and volumes count from 1.
 */
#include "filesystems/ntfs/mft_numbering.h"

#include <array>
#include <bit>
#include <optional>
#include <string>

#include "core/engine_step.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/ntfs/ntfs_texts.h"
#include "filesystems/progress_percent.h"

namespace qvx::ntfs {

namespace {

// The largest cluster an inferred file system may have, in sectors (2 MiB).
constexpr std::uint64_t kMostSectorsPerCluster = 4096;
// Pairs of folders tried as the key to an inferred file system and found wanting: each trial
// reads a sector per folder, so a disk of unrelated folders must not try every pair.
constexpr std::size_t kMostFailedTrials = 256;

// Sectors past the disk's end (where a boot sector's copy, taken for the original, would put
// its MFT) are not read.
bool sectorBegins(SectorSource& source, std::uint64_t sector, std::string_view text,
                  UnreadableSectors& unreadable) {
    // A sector count of 0 is taken as unknown, and then any sector is read.
    if (source.sectorCount() != 0 && sector >= source.sectorCount()) {
        return false;
    }
    std::array<std::byte, kSectorSize> bytes{};
    readRun(source, sector, 1, bytes, unreadable);
    // Only the leading signature of the one sector read is compared.
    return hasText(bytes, 0, text);
}

class Identification {
  public:
    Identification(SectorSource& source, RawNtfsScan& scan, EngineObserver& observer,
                   UnreadableSectors& unreadable)
        : source_(source), scan_(scan), observer_(observer), unreadable_(unreadable) {
        // Every folder the scan found is counted, giving the denominator of the progress that
        // assign shows.
        for (const FoundRecord& record : scan.records) {
            folderCount_ += record.file.directory ? 1 : 0;
        }
    }

    // Marks with `number` every unassigned folder of `volume` whose index block lies where
    // the volume puts its first cluster, then the other records and blocks inside it.
    std::size_t assign(const VolumeParameters& volume, int number) {
        std::size_t assigned = 0;
        for (FoundRecord& record : scan_.records) {
            const auto& index = record.file.indexFirstCluster;
            // Only unassigned folders that lie in the volume and know their first index cluster
            // qualify. Finding an INDX record at that cluster is what confirms the volume's
            // geometry.
            if (record.fileSystem != 0 || !record.file.directory || !index ||
                !inside(volume, record.file.sector)) {
                continue;
            }
            const auto sector = volume.clusterSector(*index);
            if (sector && sectorBegins(source_, *sector, "INDX", unreadable_)) {
                record.fileSystem = number;
                ++assigned;
                ++assignedTotal_;
                // assignedTotal_ runs over all volumes tried, so progress is shared across calls
                // and is lowered again by release.
                observer_.onText(TextField::StatusLine, "Assigned " +
                                                            std::to_string(assignedTotal_) + " / " +
                                                            std::to_string(folderCount_));
                observer_.onProgress(progressPercent(assignedTotal_, folderCount_),
                                     fat::kCompleted);
            }
        }
        return assigned;
    }

    // Takes back what a rejected file system `number` was given.
    void release(int number) {
        // This is called only for numbers whose assign found too few folders, before claimInside
        // ran, so each record taken back was counted by assign.
        for (FoundRecord& record : scan_.records) {
            if (record.fileSystem == number) {
                record.fileSystem = 0;
                --assignedTotal_;
            }
        }
    }

    // Gives every still unassigned record, folder or not, and every unassigned index block within
    // the volume's sectors to it. Records already marked for another volume keep their mark.
    void claimInside(const VolumeParameters& volume, int number) {
        for (FoundRecord& record : scan_.records) {
            if (record.fileSystem == 0 && inside(volume, record.file.sector)) {
                record.fileSystem = number;
            }
        }
        for (FoundIndexBlock& block : scan_.indexBlocks) {
            if (block.fileSystem == 0 && inside(volume, block.sector)) {
                block.fileSystem = number;
            }
        }
    }

  private:
    static bool inside(const VolumeParameters& volume, std::uint64_t sector) {
        return sector >= volume.firstSector && sector < volume.endSector;
    }

    SectorSource& source_;
    RawNtfsScan& scan_;
    EngineObserver& observer_;
    UnreadableSectors& unreadable_;
    std::size_t folderCount_ = 0;
    std::size_t assignedTotal_ = 0;
};

// The data area starts at the volume's first sector, so cluster 0 is that sector. The cluster
// count rounds down, so a tail shorter than a cluster is not counted.
VolumeParameters volumeAt(std::uint64_t start, std::uint64_t end, std::uint64_t sectorsPerCluster,
                          std::uint32_t recordBytes, std::uint32_t indexBytes) {
    VolumeParameters volume;
    volume.fileSystem = PartitionFileSystem::Ntfs;
    volume.origin = ParametersOrigin::AdvanceSearch;
    volume.firstSector = start;
    volume.endSector = end;
    volume.dataStart = start;
    volume.sectorsPerCluster = static_cast<std::uint32_t>(sectorsPerCluster);
    volume.clusterCount = (end - start) / sectorsPerCluster;
    volume.ntfs.mftRecordBytes = recordBytes;
    volume.ntfs.indexRecordBytes = indexBytes;
    return volume;
}

// The volume a boot sector describes: the boot sector is its first sector, or the copy in
// its last; whichever puts an MFT record where the boot sector says.
std::optional<VolumeParameters> bootVolume(SectorSource& source, const FoundBootSector& found,
                                           UnreadableSectors& unreadable) {
    const BootSector& boot = found.boot;
    // The volume ends copy sectors, the boot sector's own size, past its stated size.
    const std::uint64_t sectors = boot.volumeBytes() / kSectorSize;
    const std::uint64_t copy = boot.bytesPerSector / kSectorSize;
    // First the found sector is taken as the volume's start, then as a copy at its end. Found at
    // sector 10,000 with a size of 8,000 sectors, the second trial starts at 2,000. When the
    // sector lies before that size, both trials are the same.
    for (const std::uint64_t start :
         {found.sector, found.sector >= sectors ? found.sector - sectors : found.sector}) {
        VolumeParameters volume =
            volumeAt(start, start + sectors + copy, boot.clusterBytes / kSectorSize,
                     boot.recordBytes, boot.indexRecordBytes);
        const auto mft = volume.clusterSector(boot.mftCluster);
        const auto mirror = volume.clusterSector(boot.mftMirrorCluster);
        // An MFT or mirror position that does not start with FILE becomes 0, and a trial with
        // neither is dropped.
        volume.ntfs.mftStart = mft && sectorBegins(source, *mft, "FILE", unreadable) ? *mft : 0;
        volume.ntfs.mftMirrorStart =
            mirror && sectorBegins(source, *mirror, "FILE", unreadable) ? *mirror : 0;
        if (volume.ntfs.mftStart != 0 || volume.ntfs.mftMirrorStart != 0) {
            return volume;
        }
    }
    return std::nullopt;
}

}  // namespace

void assignRecordNumbers(RawNtfsScan& scan, EngineObserver& observer) {
    observer.onText(TextField::StatusLine, kNumberingPhase1);
    observer.onProgress(0, fat::kCompleted);
    const std::size_t blocks = scan.indexBlocks.size();
    // Phase 1: each directory entry naming a folder numbers at most one folder record. That record
    // is the first not yet numbered whose shown name, creation time and parent record number all
    // match; the parent's sequence number is ignored.
    for (std::size_t i = 0; i < blocks; ++i) {
        for (const IndexEntry& entry : scan.indexBlocks[i].entries) {
            if (!entry.name.isDirectory()) {
                continue;
            }
            for (FoundRecord& record : scan.records) {
                const FileName* name = record.file.shownName();
                if (record.numbered || !record.file.directory || name == nullptr ||
                    name->name != entry.name.name || name->created != entry.name.created ||
                    recordNumberOf(name->parentReference) !=
                        recordNumberOf(entry.name.parentReference)) {
                    continue;
                }
                record.file.recordNumber = recordNumberOf(entry.reference);
                record.numbered = true;
                break;
            }
        }
        observer.onProgress(progressPercent(i + 1, blocks), fat::kCompleted);
    }
    // Records lie in order, so one without a number follows its neighbour.
    observer.onText(TextField::StatusLine, kNumberingPhase2);
    // An unnumbered record gets the previous record's number plus one, so a run of them counts up
    // from the last numbered record. One that comes before any numbered record follows from last's
    // starting value of 1.
    std::uint64_t last = 1;
    for (FoundRecord& record : scan.records) {
        if (!record.numbered) {
            record.file.recordNumber = last + 1;
        }
        last = record.file.recordNumber;
    }
}

std::vector<IdentifiedNtfs> identifyFileSystems(SectorSource& source, RawNtfsScan& scan,
                                                std::uint64_t first, std::uint64_t end,
                                                EngineObserver& observer,
                                                UnreadableSectors& unreadable) {
    observer.onText(TextField::StatusLine, kAnalysingFileSystems);
    Identification identification(source, scan, observer, unreadable);
    std::vector<IdentifiedNtfs> found;
    // A volume starting where a known one starts is not added again, as when a boot sector and its
    // copy lead to the same start.
    const auto known = [&](std::uint64_t start) {
        return std::any_of(found.begin(), found.end(), [&](const IdentifiedNtfs& fs) {
            return fs.volume.firstSector == start;
        });
    };
    for (const FoundBootSector& boot : scan.bootSectors) {
        const auto volume = bootVolume(source, boot, unreadable);
        if (!volume || known(volume->firstSector)) {
            continue;
        }
        // Numbers are handed out in the order volumes are found, starting at 1, so a number is the
        // volume's position in found plus one.
        const int number = static_cast<int>(found.size()) + 1;
        const std::size_t folders = identification.assign(*volume, number);
        identification.claimInside(*volume, number);
        found.push_back({boot.sector, *volume, folders});
    }
    // Folders no boot sector explains: two of them whose index blocks were found tell the
    // cluster size and where cluster 0 lies.
    struct Placed {
        FoundRecord* record;
        std::uint64_t blockSector;
    };
    std::vector<Placed> placed;
    // A folder is placed only when an unassigned index block with VCN 0 names it as its directory.
    // That block gives the disk sector of the folder's first index cluster.
    for (FoundRecord& record : scan.records) {
        if (record.fileSystem != 0 || !record.file.directory || !record.file.indexFirstCluster) {
            continue;
        }
        for (const FoundIndexBlock& block : scan.indexBlocks) {
            if (block.fileSystem == 0 && block.vcn == 0 &&
                block.directory == record.file.recordNumber) {
                placed.push_back({&record, block.sector});
                break;
            }
        }
    }
    std::size_t failedTrials = 0;
    for (std::size_t i = 0; i < placed.size() && failedTrials < kMostFailedTrials; ++i) {
        for (std::size_t j = i + 1; j < placed.size() && failedTrials < kMostFailedTrials; ++j) {
            const auto& a = placed[i];
            const auto& b = placed[j];
            if (a.record->fileSystem != 0 || b.record->fileSystem != 0) {
                continue;
            }
            const std::uint64_t r1 = *a.record->file.indexFirstCluster;
            const std::uint64_t r2 = *b.record->file.indexFirstCluster;
            // The two folders must have different clusters and sectors, and these must lie in the
            // same order, since a volume's clusters and sectors rise together.
            if (r1 == r2 || a.blockSector == b.blockSector ||
                (r1 > r2) != (a.blockSector > b.blockSector)) {
                continue;
            }
            const std::uint64_t sectors = a.blockSector > b.blockSector
                                              ? a.blockSector - b.blockSector
                                              : b.blockSector - a.blockSector;
            const std::uint64_t clusters = r1 > r2 ? r1 - r2 : r2 - r1;
            if (sectors % clusters != 0) {
                continue;
            }
            // The sector distance divided by the cluster distance is the cluster size. First
            // clusters 100 and 40 found at sectors 1,000 and 520 give 480 / 60 = 8 sectors per
            // cluster, and cluster 0 at 1,000 - 800 = 200.
            const std::uint64_t spc = sectors / clusters;
            // The cluster size must be a power of two no larger than kMostSectorsPerCluster.
            // Cluster 0 must lie neither before sector 0 nor before first, nor at a known volume's
            // start.
            if (!std::has_single_bit(spc) || spc > kMostSectorsPerCluster ||
                r1 > a.blockSector / spc || a.blockSector - r1 * spc < first ||
                known(a.blockSector - r1 * spc)) {
                continue;
            }
            const std::uint64_t base = a.blockSector - r1 * spc;
            // The MFT record size is taken from the first folder's record, and the index record
            // size is set to 4096.
            const VolumeParameters volume = volumeAt(base, end, spc, a.record->recordBytes, 4096);
            const int number = static_cast<int>(found.size()) + 1;
            const std::size_t folders = identification.assign(volume, number);
            // A candidate is kept only when it explains at least two folders. Otherwise its marks
            // are taken back and the trial counts toward kMostFailedTrials.
            if (folders >= 2) {
                identification.claimInside(volume, number);
                found.push_back({0, volume, folders});
            } else {
                identification.release(number);
                ++failedTrials;
            }
        }
    }
    // Folders that nothing explains are put with the first file system.
    if (!found.empty()) {
        for (FoundRecord& record : scan.records) {
            if (record.fileSystem == 0 && record.file.directory) {
                record.fileSystem = 1;
            }
        }
    }
    observer.onText(TextField::StatusLine, found.empty() ? kNoFileSystem : kProceed);
    return found;
}

}  // namespace qvx::ntfs
