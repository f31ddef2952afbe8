/*
 * Finds a FAT volume's layout in two ways. validateFatVolume tries the boot sector at the
 * partition start and, on FAT32, the backup six sectors on. It accepts one only when it parses as
 * valid and its FAT begins with the media byte. inferFatVolume, used when validation fails,
 * guesses the reserved sectors from the first sector that looks like a FAT. It then reads the
 * partition in 512-sector chunks and feeds each directory start to LayoutInference until
 * layoutFromGeometry accepts a fit.
 */
#include "filesystems/fat/fat_validation.h"

#include <array>

#include "core/engine_step.h"
#include "filesystems/chunked_read.h"
#include "filesystems/fat/boot_sector.h"
#include "filesystems/fat/directory_start.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/fat/layout_inference.h"
#include "filesystems/progress_percent.h"

namespace qvx::fat {

namespace {

constexpr std::uint64_t kBackupOffset = 6;

using Sector = std::array<std::byte, kSectorSize>;

Sector readOne(SectorSource& source, std::uint64_t lba, UnreadableSectors& unreadable) {
    // Zeroed first, so any bytes readRun does not fill are zero.
    Sector sector{};
    readRun(source, lba, 1, sector, unreadable);
    return sector;
}

// The boot sector at `at`, when it is sane and the FAT it describes begins with its media
// byte (the second FAT, as the first is the one most often damaged, else the only one).
std::optional<VolumeParameters> tryBootSector(SectorSource& source, const PartitionRange& range,
                                              std::uint64_t at, ParametersOrigin origin,
                                              UnreadableSectors& unreadable) {
    // Guards the backup offset on a partition shorter than seven sectors.
    if (at >= range.endSector) {
        return std::nullopt;
    }
    const Sector boot = readOne(source, at, unreadable);
    const ParsedBootSector parsed =
        parseBootSector(boot, range.fileSystem, range.endSector - range.firstSector);
    if (parsed.verdict != BootSectorVerdict::Valid) {
        return std::nullopt;
    }
    VolumeParameters volume = volumeFromBootSector(parsed.fields, range.firstSector, origin);
    const std::uint64_t fatToTest =
        volume.fat.secondFat != 0 ? volume.fat.secondFat : volume.fat.firstFat;
    if (!fatBeginsWithMedia(readOne(source, fatToTest, unreadable), parsed.fields.media)) {
        return std::nullopt;
    }
    return volume;
}

}  // namespace

Result<VolumeParameters> validateFatVolume(SectorSource& source, const PartitionRange& range,
                                           UnreadableSectors& unreadable) {
    // An empty or reversed range is rejected before any read.
    if (range.fileSystem == PartitionFileSystem::Ntfs || range.endSector <= range.firstSector) {
        return Error{ErrorCode::InvalidArgument, "not a FAT16 or FAT32 partition", {}};
    }
    if (auto volume = tryBootSector(source, range, range.firstSector, ParametersOrigin::BootSector,
                                    unreadable)) {
        return *volume;
    }
    if (range.fileSystem == PartitionFileSystem::Fat32) {
        if (auto volume = tryBootSector(source, range, range.firstSector + kBackupOffset,
                                        ParametersOrigin::BackupBootSector, unreadable)) {
            // The backup describes the volume from the partition's first sector.
            return *volume;
        }
    }
    // The error carries the partition's first sector.
    return Error{ErrorCode::Damaged, "no usable boot sector", range.firstSector};
}

}  // namespace qvx::fat

namespace qvx::fat {

namespace {

constexpr std::uint32_t kInferenceChunkSectors = 512;

// Where the first FAT begins: the first sector of the window that starts like a FAT (F8 FF).
std::uint32_t findReservedSectors(SectorSource& source, const PartitionRange& range,
                                  UnreadableSectors& unreadable) {
    const bool fat32 = range.fileSystem == PartitionFileSystem::Fat32;
    // FAT32 looks at offsets 30 to 59 and FAT16 at 0 to 9. A FAT32 FAT at offset 32 is found on
    // the third read. With no match, 32 or 1 is used.
    const std::uint32_t from = fat32 ? 30 : 0;
    const std::uint32_t to = fat32 ? 60 : 10;
    for (std::uint32_t offset = from; offset < to; ++offset) {
        if (range.firstSector + offset >= range.endSector) {
            break;
        }
        const Sector sector = readOne(source, range.firstSector + offset, unreadable);
        if (u8(sector, 0) == 0xF8 && u8(sector, 1) == 0xFF) {
            return offset;
        }
    }
    return fat32 ? 32 : 1;
}

}  // namespace

Result<VolumeParameters> inferFatVolume(SectorSource& source, const PartitionRange& range,
                                        EngineObserver& observer, std::stop_token stop,
                                        UnreadableSectors& unreadable) {
    const Error unable{ErrorCode::Damaged, std::string(kUnableToCalculate), range.firstSector};
    if (range.fileSystem == PartitionFileSystem::Ntfs || range.endSector <= range.firstSector) {
        return unable;
    }
    observer.onText(TextField::StatusLine, kCalculatingStatus);
    const std::uint32_t reserved = findReservedSectors(source, range, unreadable);
    LayoutInference inference;
    std::optional<VolumeParameters> volume;
    int lastPercent = -1;
    const ChunkedReadEnd end = readInChunks(
        source, range.firstSector, range.endSector, kInferenceChunkSectors, stop, unreadable,
        [&](std::uint64_t first, std::span<const std::byte> bytes) {
            for (std::size_t offset = 0; offset < bytes.size(); offset += kSectorSize) {
                // Each sector of the chunk is tested on its own. Offset 1024 in a chunk starting
                // at 4000 is sector 4002.
                const auto start =
                    readDirectoryStart(bytes.subspan(offset, kSectorSize), range.fileSystem);
                if (!start) {
                    continue;
                }
                const auto geometry =
                    inference.add({first + offset / kSectorSize, start->selfCluster});
                if (geometry) {
                    volume = layoutFromGeometry(range.fileSystem, range.firstSector,
                                                range.endSector, reserved, *geometry);
                    if (volume) {
                        // Returning false ends the chunked read early.
                        return false;
                    }
                    // A reset is needed because add keeps returning its first fit. Without it, the
                    // search could never find another pair.
                    inference = LayoutInference{};  // a fit that leaves no room for FATs
                }
            }
            // Progress is the sectors read through this chunk, counted from the partition start.
            const int percent =
                progressPercent(first + bytes.size() / kSectorSize - range.firstSector,
                                range.endSector - range.firstSector);
            if (percent != lastPercent) {
                lastPercent = percent;
                observer.onProgress(percent, kCompleted);
            }
            return true;
        });
    // A layout found wins, whatever end the read reports.
    if (volume) {
        return *volume;
    }
    // A stop becomes Cancelled, which standardFatSearch turns into a stopped search.
    if (end == ChunkedReadEnd::Stopped) {
        return Error{ErrorCode::Cancelled, "stopped", {}};
    }
    return unable;
}

}  // namespace qvx::fat
