// The blocks of the file system a picture search runs over, when its range starts with one:
// the clusters a FAT or NTFS volume stores files in (so pieces are looked for at cluster
// starts only) and which clusters live files and the file system own (never another
// picture's piece): on FAT by its table, on NTFS by its cluster bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "carving/carved_picture.h"

#include "carving/reassembly.h"
#include "core/bytes.h"
#include "core/sector_source.h"

namespace qvx {

struct VolumeBlocks {
    BlockGrid grid;
    // Sectors a live file or the file system itself holds; empty when not known.
    std::function<bool(std::uint64_t sector)> owned;
    // The volume's sectors: [firstSector, endSector).
    std::uint64_t firstSector = 0;
    std::uint64_t endSector = 0;
};

// The volume whose boot sector is sector `start` of `source`, fitting before sector `end`;
// nothing when that sector starts no FAT16, FAT32 or NTFS volume.
std::optional<VolumeBlocks> volumeBlocksAt(SectorSource& source, std::uint64_t start,
                                           std::uint64_t end);

// The volume that holds all of sectors [start, end): the one whose boot sector is `start`, or
// one that starts before it (a search of part of a partition) at the disk's first sector or
// where the partition table says. Nothing when no volume holds the whole range.
std::optional<VolumeBlocks> volumeBlocksAround(SectorSource& source, std::uint64_t start,
                                               std::uint64_t end);

// The volumes whose partitions the partition table places inside [start, end) (a search of a
// whole disk, from its partition table on).
std::vector<VolumeBlocks> volumesWithin(SectorSource& source, std::uint64_t start,
                                        std::uint64_t end);

// The reassembler of a picture search over sectors [start, end): sector-sized blocks, or the
// clusters of the volume that holds the range, its live files' clusters excluded; over a whole
// disk, the clusters of the partition's volume a picture starts in (sectors outside them), the
// live files' clusters of every volume excluded. The volumes are looked at when the first
// picture needs joining: a search with none reads nothing more.
class RangeReassembler {
  public:
    RangeReassembler(SectorSource& source, std::uint64_t start, std::uint64_t end)
        : source_(source), start_(start), end_(end) {}

    bool reassemble(FinishedPicture& picture);

    // What validateJpeg tells of a JPEG the pass collected from sector `first`; kept for its
    // join, should it be broken.
    JpegValidation measureJpeg(std::uint64_t first, ByteSpan bytes) {
        return measured_.measure(first, bytes,
                                 reassembler_ ? reassembler_->decodingSoFar(first) : nullptr);
    }

    // Reassembler::mayHoldPieces; false while no picture broke.
    bool mayHoldPieces(std::uint64_t first, std::uint64_t sectors) const {
        return reassembler_ && reassembler_->mayHoldPieces(first, sectors);
    }
    // Reassembler::wholeLength; nothing while no picture broke.
    std::optional<std::uint64_t> wholeLength(std::uint64_t first) const {
        return reassembler_ ? reassembler_->wholeLength(first) : std::nullopt;
    }

  private:
    SectorSource& source_;
    std::uint64_t start_;
    std::uint64_t end_;
    std::optional<Reassembler> reassembler_;
    MeasuredJpeg measured_;
};

}  // namespace qvx
