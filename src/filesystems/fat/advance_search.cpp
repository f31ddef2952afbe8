/*
 * Finds FAT file systems in a range of sectors from what the sectors themselves hold.
 * advanceFatScan reads every sector once, keeping rows for sane boot sectors and for directory
 * starts. analyseFileSystems then gives each directory row the number of the file system whose
 * layout explains its position, marks the rest -1, and returns the identified file systems.
 * readIdentifiedFileSystem turns one of them into volume parameters, looking for its FATs when no
 * boot sector gave them, and builds a tree from the directory rows that carry its number. All
 * three work on one AdvanceScan in that order, and the analysis rewrites its directory rows.
 */
#include "filesystems/fat/advance_search.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "filesystems/chunked_read.h"
#include "filesystems/fat/boot_sector.h"
#include "filesystems/fat/directory_start.h"
#include "filesystems/fat/fat_reading.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/fat/fat_tree.h"
#include "filesystems/fat/layout_inference.h"
#include "filesystems/lost_directories.h"
#include "filesystems/progress_percent.h"

namespace qvx::fat {

namespace {

// Phase 2 looks this many unassigned directories ahead for a partner.
constexpr std::size_t kPartnerReach = 4096;
// Root directory size used for a FAT16 volume whose row gives none, as an inferred row does.
constexpr std::uint32_t kFat16DefaultRootSectors = 32;

}  // namespace

std::optional<BootSectorRow> bootSectorRow(ByteSpan bytes, std::uint64_t sector,
                                           std::uint64_t diskSectors) {
    const auto kind = bootSectorKind(bytes);
    if (!kind) {
        return std::nullopt;
    }
    // parseBootSector is given the number of sectors the disk still has from this one on, which is
    // 0 when the sector lies at or past the disk's end.
    const std::uint64_t available = diskSectors > sector ? diskSectors - sector : 0;
    const ParsedBootSector parsed = parseBootSector(bytes, *kind, available);
    if (parsed.verdict != BootSectorVerdict::Valid) {
        return std::nullopt;
    }
    const VolumeParameters v =
        volumeFromBootSector(parsed.fields, sector, ParametersOrigin::AdvanceSearch);
    BootSectorRow row;
    row.sector = sector;
    row.sectorsPerFat = v.fat.sectorsPerFat;
    row.sectorsPerCluster = v.sectorsPerCluster;
    row.rootSectors = v.fat.rootSectors;
    // The root column holds a cluster on FAT32 and a sector otherwise, so readers must check
    // partType before using it.
    row.rootStart = *kind == PartitionFileSystem::Fat32 ? v.fat.rootCluster : v.fat.rootDirSector;
    row.reservedSectors = v.fat.reservedSectors;
    row.cluster0Start = v.cluster0Start();
    row.firstFat = v.fat.firstFat;
    row.secondFat = v.fat.secondFat;
    row.totalSectors = v.endSector;
    row.partType = *kind;
    return row;
}

// Each sector is tested both as a boot sector and as a directory start, so one sector can add a
// row to both lists.
AdvanceScan advanceFatScan(SectorSource& source, std::uint64_t firstSector, std::uint64_t endSector,
                           EngineObserver& observer, std::stop_token stop) {
    AdvanceScan scan;
    const std::uint64_t diskSectors = source.sectorCount();
    observer.onText(TextField::SearchModeLabel, kDirectoriesFoundCaption);
    observer.onText(TextField::DirectoriesFound, "0");
    observer.onText(TextField::BootSectorsFound, "0");
    observer.onText(TextField::ProgressLabel, fmt::format("Sectors  0 of {}", endSector));
    int lastPercent = -1;
    const ChunkedReadEnd end = readInChunks(
        source, firstSector, endSector, kAdvanceChunkSectors, stop, scan.outcome.unreadable,
        [&](std::uint64_t first, std::span<const std::byte> bytes) {
            for (std::size_t offset = 0; offset < bytes.size(); offset += kSectorSize) {
                const ByteSpan sector = bytes.subspan(offset, kSectorSize);
                const std::uint64_t at = first + offset / kSectorSize;
                if (auto row = bootSectorRow(sector, at, diskSectors)) {
                    scan.bootSectors.push_back(*row);
                    observer.onText(TextField::BootSectorsFound,
                                    std::to_string(scan.bootSectors.size()));
                }
                // Directory starts are always read with the FAT32 layout; on FAT16 the high halves
                // are masked off later, by clusterOf and when folders are made.
                if (const auto start = readDirectoryStart(sector, PartitionFileSystem::Fat32)) {
                    // The fourth value is the File System column, where 0 means not yet assigned;
                    // analyseFileSystems fills it in.
                    scan.directories.push_back({at, start->selfCluster, start->parentCluster, 0,
                                                start->date, start->time, 0});
                    observer.onText(TextField::DirectoriesFound,
                                    std::to_string(scan.directories.size()));
                }
            }
            // The label shows the first sector of the chunk just read, so it trails the scan by
            // one chunk and never shows endSector itself.
            observer.onText(TextField::ProgressLabel,
                            fmt::format("Sectors  {} of {}", first, endSector));
            // Progress goes out only when the whole percent changes; lastPercent starts at -1, so
            // the first chunk always reports.
            const int percent = progressPercent(first, endSector);
            if (percent != lastPercent) {
                lastPercent = percent;
                observer.onProgress(percent, kCompleted);
            }
            return true;
        });
    // The visitor always returns true, so the read ends only as Done or Stopped, and a stopped
    // scan keeps what it had found so far.
    scan.outcome.stopped = end == ChunkedReadEnd::Stopped;
    // found counts boot-sector rows and directory rows together.
    scan.outcome.found = scan.bootSectors.size() + scan.directories.size();
    return scan;
}

namespace {

// A directory at `sector` fits a layout when sector = cluster0 + self × spc, with self at least 2.
// For example, with cluster0 at 1000 and 8 sectors per cluster, cluster 5 must start at 1040.
// Signed arithmetic lets cluster0 lie before sector 0.
bool explains(std::uint64_t sector, std::uint64_t self, std::uint32_t spc, std::int64_t cluster0) {
    return self >= 2 && static_cast<std::int64_t>(sector) ==
                            cluster0 + static_cast<std::int64_t>(self) * std::int64_t{spc};
}

// FAT16 entries keep other data where FAT32 keeps the high half of the cluster number.
std::uint64_t clusterOf(std::uint64_t scanned, PartitionFileSystem fileSystem) {
    // For example, 0x00051234 read on FAT16 becomes cluster 0x1234.
    return fileSystem == PartitionFileSystem::Fat16 ? scanned & 0xFFFF : scanned;
}

}  // namespace

std::vector<BootSectorRow> analyseFileSystems(AdvanceScan& scan, PartitionFileSystem selected,
                                              EngineObserver& observer) {
    std::vector<BootSectorRow> identified;
    auto& dirs = scan.directories;
    observer.onText(TextField::StatusLine, kAnalysingPhase1);
    observer.onProgress(0, kCompleted);
    // Phase 1: each boot sector claims every unassigned directory that lies within its volume and
    // whose position its layout explains. A boot sector joins the identified list only on its
    // first claim, so one that explains no directory gets no number.
    for (const BootSectorRow& boot : scan.bootSectors) {
        int number = 0;
        for (DirectoryClusterRow& dir : dirs) {
            // A directory before cluster 0 or past the end sector cannot belong to this boot
            // sector; rows already claimed are skipped, so the earliest boot sector that fits
            // wins.
            if (dir.fileSystem != 0 || static_cast<std::int64_t>(dir.sector) < boot.cluster0Start ||
                dir.sector > boot.totalSectors ||
                !explains(dir.sector, clusterOf(dir.selfCluster, boot.partType),
                          boot.sectorsPerCluster, boot.cluster0Start)) {
                continue;
            }
            if (number == 0) {
                identified.push_back(boot);
                number = static_cast<int>(identified.size());
            }
            dir.fileSystem = number;
        }
    }
    observer.onText(TextField::StatusLine, kAnalysingPhase2);
    // Phase 2: each directory still unassigned looks ahead through at most kPartnerReach
    // unassigned rows for one with a higher cluster number, stopping at the first pair from which
    // geometryFromPair derives a layout.
    for (std::size_t j = 0; j < dirs.size(); ++j) {
        if (dirs[j].fileSystem != 0) {
            continue;
        }
        std::optional<ClusterGeometry> geometry;
        std::size_t looked = 0;
        for (std::size_t k = j + 1; k < dirs.size() && looked < kPartnerReach && !geometry; ++k) {
            if (dirs[k].fileSystem != 0) {
                continue;
            }
            ++looked;
            if (dirs[k].selfCluster > dirs[j].selfCluster) {
                geometry = geometryFromPair({dirs[j].sector, dirs[j].selfCluster},
                                            {dirs[k].sector, dirs[k].selfCluster});
            }
        }
        // When no pair gave a layout, the row is set to -1, which means no file system; later
        // passes skip it as they skip assigned rows.
        if (!geometry) {
            dirs[j].fileSystem = -1;
            continue;
        }
        // An inferred file system has no boot sector, so only its cluster size, cluster 0 and the
        // selected type are set here; every other field keeps BootSectorRow's default, and a zero
        // first FAT is what later sends it to locateFats.
        BootSectorRow row;
        row.sectorsPerCluster = geometry->sectorsPerCluster;
        row.cluster0Start = geometry->cluster0Start;
        row.partType = selected;
        identified.push_back(row);
        const int number = static_cast<int>(identified.size());
        std::uint64_t largest = 0;
        // The sweep starts at j itself, so the row that found the layout is claimed along with
        // every later unassigned row the layout explains; cluster numbers are not masked here as
        // they are in phase 1.
        for (std::size_t k = j; k < dirs.size(); ++k) {
            if (dirs[k].fileSystem == 0 && explains(dirs[k].sector, dirs[k].selfCluster,
                                                    row.sectorsPerCluster, row.cluster0Start)) {
                dirs[k].fileSystem = number;
                largest = std::max(largest, dirs[k].selfCluster);
            }
        }
        // A claimed cluster number above 0x10000 does not fit in FAT16's 16-bit entries, so the
        // file system is marked FAT32 whatever type was selected.
        if (largest > 0x10000) {
            identified.back().partType = PartitionFileSystem::Fat32;
        }
        // Progress here is the share of directory rows visited so far.
        observer.onProgress(progressPercent(j, dirs.size()), kCompleted);
    }
    observer.onProgress(100, kCompleted);
    return identified;
}

namespace {

// The two FATs of a file system inferred without a boot sector: the first two sectors before
// its data area that begin F8 FF FF.
void locateFats(SectorSource& source, BootSectorRow& row, UnreadableSectors& unreadable,
                EngineObserver& observer, const std::stop_token& stop) {
    const bool fat32 = row.partType == PartitionFileSystem::Fat32;
    // The FATs are searched for in a window of 30000 sectors before the data area on FAT32 and 550
    // sectors otherwise.
    const std::int64_t window = fat32 ? 30000 : 550;
    const std::int64_t dataStart = row.cluster0Start + 2 * std::int64_t{row.sectorsPerCluster};
    // When the data area lies at or before sector 0 there is nothing to search, and the row is
    // left without FATs.
    if (dataStart <= 0) {
        return;
    }
    const std::uint64_t end = static_cast<std::uint64_t>(dataStart);
    // For example, FAT32 data at 40000 searches sectors 10000 to 40000, while data at 400 searches
    // 63 to 400; data below 63 gives an empty window.
    const std::uint64_t start = dataStart <= window ? std::min<std::uint64_t>(63, end)
                                                    : end - static_cast<std::uint64_t>(window);
    std::vector<std::uint64_t> found;
    readInChunks(source, start, end, kAdvanceChunkSectors, stop, unreadable,
                 [&](std::uint64_t first, std::span<const std::byte> bytes) {
                     for (std::size_t offset = 0; offset < bytes.size(); offset += kSectorSize) {
                         // Only the first three bytes of each sector are tested, and the visitor
                         // ends the read at the second match.
                         if (u8(bytes, offset) == 0xF8 && u8(bytes, offset + 1) == 0xFF &&
                             u8(bytes, offset + 2) == 0xFF) {
                             found.push_back(first + offset / kSectorSize);
                             if (found.size() == 2) {
                                 return false;
                             }
                         }
                     }
                     observer.onProgress(progressPercent(first - start, end - start), kCompleted);
                     return true;
                 });
    // With fewer than two matches, even one, the row keeps firstFat at 0 and no FAT length.
    if (found.size() == 2) {
        row.firstFat = found[0];
        row.secondFat = found[1];
        // The FAT length is the gap between the two copies, capped at 32 bits: FATs at 100 and 350
        // give 250 sectors per FAT.
        row.sectorsPerFat =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(found[1] - found[0], UINT32_MAX));
        // In that example a FAT16 root starts at 350 + 250 = 600; FAT32 takes cluster 2 as its
        // root.
        row.rootStart = fat32 ? 2 : row.secondFat + row.sectorsPerFat;
    }
}

VolumeParameters volumeOfRow(const BootSectorRow& row, std::uint64_t diskSectors) {
    VolumeParameters v;
    v.fileSystem = row.partType;
    v.origin = ParametersOrigin::AdvanceSearch;
    v.firstSector = row.sector;
    // A row that holds no end sector makes the volume run to the end of the disk.
    v.endSector = row.totalSectors != 0 ? row.totalSectors : diskSectors;
    v.sectorsPerCluster = row.sectorsPerCluster;
    // The data area starts two clusters after cluster 0, clamped at sector 0: cluster 0 at 1000
    // with 8 sectors per cluster gives 1016.
    v.dataStart = static_cast<std::uint64_t>(
        std::max<std::int64_t>(0, row.cluster0Start + 2 * std::int64_t{row.sectorsPerCluster}));
    const bool fat32 = row.partType == PartitionFileSystem::Fat32;
    v.fat.sectorsPerFat = row.sectorsPerFat;
    v.fat.reservedSectors = row.reservedSectors;
    v.fat.firstFat = row.firstFat;
    v.fat.secondFat = row.secondFat;
    v.fat.rootSectors =
        fat32 ? 0 : (row.rootSectors == 0 ? kFat16DefaultRootSectors : row.rootSectors);
    if (fat32) {
        // Cluster 2 is taken as the root when the row names none.
        v.fat.rootCluster = row.rootStart == 0 ? 2 : static_cast<std::uint32_t>(row.rootStart);
    } else {
        v.fat.rootDirSector = row.rootStart;
    }
    // The cluster count is what fits between the data start and the end, then cut to fatCapacity
    // less 2 when a FAT length is known: an end of 10016, data at 16 and 8 sectors per cluster
    // give 1250 clusters.
    std::uint64_t clusters = v.endSector > v.dataStart && v.sectorsPerCluster != 0
                                 ? (v.endSector - v.dataStart) / v.sectorsPerCluster
                                 : 0;
    if (row.sectorsPerFat != 0) {
        const std::uint64_t capacity = fatCapacity(row.partType, row.sectorsPerFat);
        clusters = std::min(clusters, capacity > 2 ? capacity - 2 : 0);
    }
    v.clusterCount = clusters;
    return v;
}

}  // namespace

Result<FileSystemSearch> readIdentifiedFileSystem(SectorSource& source, const AdvanceScan& scan,
                                                  const std::vector<BootSectorRow>& identified,
                                                  int number, EngineObserver& observer,
                                                  std::stop_token stop) {
    if (number < 1 || static_cast<std::size_t>(number) > identified.size()) {
        return Error{ErrorCode::InvalidArgument,
                     fmt::format("there is no identified file system {} ({} were identified)",
                                 number, identified.size()),
                     {}};
    }
    FileSystemSearch search;
    search.active.identifiedNumber = number;
    BootSectorRow row = identified[static_cast<std::size_t>(number) - 1];
    // A zero first FAT marks a row with no FAT positions; the search works on a copy of the row,
    // so `identified` stays unchanged.
    if (row.firstFat == 0) {
        locateFats(source, row, search.outcome.unreadable, observer, stop);
    }
    search.active.volume = volumeOfRow(row, source.sectorCount());
    const VolumeParameters& v = search.active.volume;
    std::vector<FoundEntry> folders = {miscellaneousFolderRow(v.fileSystem)};
    for (const DirectoryClusterRow& dir : scan.directories) {
        if (dir.fileSystem != number) {
            continue;
        }
        FoundEntry folder;
        // The first folder is the miscellaneous one, so the n-th directory of this file system is
        // named DIRn.
        folder.name = fmt::format("DIR{}", folders.size() - 1);
        folder.sector = dir.sector;
        folder.self = dir.selfCluster;
        folder.parent = dir.parentCluster;
        // FAT16 keeps other data where FAT32 keeps the high halves.
        if (v.fileSystem == PartitionFileSystem::Fat16) {
            folder.self &= 0xFFFF;
            folder.parent &= 0xFFFF;
        } else if (folder.parent == v.fat.rootCluster) {
            folder.parent = 0;
        }
        folder.date = dir.date;
        folder.time = dir.time;
        // 16 is 0x10, the FAT directory attribute.
        folder.attr = 16;
        folder.type = EntryType::Folder;
        folders.push_back(std::move(folder));
    }
    // The FAT table is kept in the result as well as used to build the tree here.
    auto fat = std::make_shared<FatTable>(loadFatTable(source, v, search.outcome.unreadable));
    search.fatTable = fat;
    observer.onText(TextField::StatusLine, kSearchingLostStatus);
    attachLostFolders(folders, 0);
    observer.onText(TextField::StatusLine, kStoringStatus);
    int nextUnnamed = 1;
    FatTreeBuild build = buildFatTree(source, v, *fat, folders, nextUnnamed, observer, stop);
    search.tree = std::move(build.tree);
    search.outcome.found = build.outcome.found;
    search.outcome.stopped = build.outcome.stopped;
    // Unreadable sectors from the FAT search, from loading the FAT and from building the tree all
    // end up in one outcome, while found and stopped come from the tree build alone.
    search.outcome.unreadable.merge(build.outcome.unreadable);
    return search;
}

}  // namespace qvx::fat
