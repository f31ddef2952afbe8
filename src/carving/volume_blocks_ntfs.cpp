#include "carving/volume_blocks_ntfs.h"

#include <memory>
#include <variant>
#include <vector>

#include "filesystems/ntfs/mft_layout.h"
#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/ntfs_file.h"
#include "filesystems/ntfs/ntfs_file_data.h"
#include "filesystems/ntfs/stream_reader.h"
#include "filesystems/ntfs/update_sequence.h"

namespace qvx {

namespace {

// The MFT record of the volume's cluster bitmap.
constexpr std::uint64_t kBitmapRecord = 6;
// The largest bitmap read (a volume of 256 Mi clusters: 1 TiB in 4 KiB clusters); a larger
// volume keeps its cluster grid without it.
constexpr std::uint64_t kLargestBitmapBytes = std::uint64_t{32} << 20;

// The $Bitmap's data stream, from its record; nothing when the record is not the bitmap's.
std::optional<FileDataLocator> bitmapStream(SectorSource& source, const VolumeParameters& volume) {
    UnreadableSectors unreadable;
    const auto layout = ntfs::locateMft(source, volume, unreadable);
    if (!layout || layout->damaged || layout->records <= kBitmapRecord) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes(volume.ntfs.mftRecordBytes);
    if (!ntfs::StreamReader(source, volume, layout->runs, unreadable)
             .read(kBitmapRecord * volume.ntfs.mftRecordBytes, bytes) ||
        ntfs::applyUpdateSequence(bytes, "FILE") != ntfs::FixupVerdict::Valid) {
        return std::nullopt;
    }
    const auto record = ntfs::parseMftRecord(bytes);
    if (!record || !record->inUse() || record->isExtension()) {
        return std::nullopt;
    }
    const ntfs::NtfsFile file =
        ntfs::summarizeRecord(*record, kBitmapRecord, 0, volume.clusterCount);
    const ntfs::DataStream* data = file.stream("");
    const ntfs::FileName* name = file.shownName();
    if (data == nullptr || data->damaged() || name == nullptr || name->name != "$Bitmap") {
        return std::nullopt;
    }
    return data->locator();
}

}  // namespace

std::function<bool(std::uint64_t)> ntfsSectorsInUse(SectorSource& source,
                                                    const VolumeParameters& volume) {
    const std::uint64_t bitmapBytes = (volume.clusterCount + 7) / 8;
    if (volume.sectorsPerCluster == 0 || bitmapBytes == 0 || bitmapBytes > kLargestBitmapBytes) {
        return {};
    }
    const auto stream = bitmapStream(source, volume);
    if (!stream) {
        return {};
    }
    auto bitmap = std::make_shared<std::vector<std::byte>>();
    bitmap->reserve(static_cast<std::size_t>(bitmapBytes));
    const auto read = ntfs::readNtfsData(source, volume, *stream, [&](ByteSpan piece) {
        const std::size_t room = static_cast<std::size_t>(bitmapBytes) - bitmap->size();
        bitmap->insert(bitmap->end(), piece.begin(),
                       piece.begin() + static_cast<long>(std::min(room, piece.size())));
        return bitmap->size() < bitmapBytes;
    });
    // A bitmap cut short or partly unreadable would call clusters in use free.
    if (!read || !read->unreadable.empty() || bitmap->size() < bitmapBytes) {
        return {};
    }
    return [bitmap = std::shared_ptr<const std::vector<std::byte>>(std::move(bitmap)),
            volume](std::uint64_t sector) {
        if (sector < volume.firstSector || sector >= volume.endSector) {
            return false;
        }
        const std::uint64_t cluster = (sector - volume.dataStart) / volume.sectorsPerCluster;
        if (cluster >= volume.clusterCount) {
            return true;  // past the last cluster: the boot sector's copy
        }
        const auto byte =
            std::to_integer<unsigned>((*bitmap)[static_cast<std::size_t>(cluster / 8)]);
        return ((byte >> (cluster % 8)) & 1u) != 0;
    };
}

}  // namespace qvx
