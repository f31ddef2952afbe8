/*
 * Streams a file's bytes to a consumer from either a resident value or a list of runs.
 * readNtfsData chooses by the kind of locator. For runs, RunsRead reads the stream in pieces of
 * one compression unit, or kDataPieceBytes when the stream is not compressed. It decompresses
 * mixed units with LZNT1, zeroes bytes past the initialized size and hands each piece to the
 * consumer, ending early when the consumer returns false or a stop is requested.
 */
#include "filesystems/ntfs/ntfs_file_data.h"

#include <algorithm>
#include <vector>

#include "filesystems/ntfs/lznt1.h"
#include "filesystems/ntfs/stream_reader.h"

namespace qvx::ntfs {

namespace {

// Encrypted data is refused in both the resident and the run form.
Error encryptedError() {
    return Error{ErrorCode::Unsupported,
                 "The file is encrypted: its bytes cannot be read without the owner's key.",
                 std::nullopt};
}

// Clusters of [first, first + count) of the stream that lie in runs that are not sparse.
std::uint64_t allocatedClusters(const std::vector<NtfsDataRun>& runs, std::uint64_t first,
                                std::uint64_t count) {
    // vcn is the first cluster of the current run, and each non-sparse run adds its overlap with
    // the window. For example, runs of 10 allocated and 6 sparse clusters with a window of [0, 16)
    // give 10.
    std::uint64_t vcn = 0;
    std::uint64_t allocated = 0;
    for (const NtfsDataRun& run : runs) {
        const std::uint64_t begin = std::max(vcn, first);
        const std::uint64_t end = std::min(vcn + run.clusterCount, first + count);
        if (begin < end && !run.sparse) {
            allocated += end - begin;
        }
        vcn += run.clusterCount;
        // Runs past the window's end cannot overlap it, so the walk stops.
        if (vcn >= first + count) {
            break;
        }
    }
    return allocated;
}

class RunsRead {
  public:
    RunsRead(SectorSource& source, const VolumeParameters& volume, const NtfsRunsData& data,
             const DataConsumer& consume, NtfsDataRead& result)
        : volume_(volume),
          data_(data),
          consume_(consume),
          result_(result),
          reader_(source, volume, data.runs, result.unreadable) {}

    // With a unit of 16 clusters of 4096 bytes, each piece is 65536 bytes. The buffer is no larger
    // than the stream, so an empty stream reads nothing and is still marked complete.
    void run(const std::stop_token& stop) {
        const std::uint64_t unit = data_.compressionUnitClusters * volume_.clusterBytes();
        const std::uint64_t piece = unit != 0 ? unit : kDataPieceBytes;
        std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(piece, data_.size)));
        for (std::uint64_t offset = 0; offset < data_.size; offset += piece) {
            // A stop leaves complete false, with bytes counting only what the consumer accepted.
            if (stop.stop_requested()) {
                return;
            }
            const auto length = static_cast<std::size_t>(std::min(piece, data_.size - offset));
            const auto bytes = std::span(buffer).first(length);
            if (unit != 0) {
                readUnit(offset, bytes);
            } else {
                reader_.read(offset, bytes);
            }
            zeroPastInitialized(offset, bytes);
            // A consumer returning false ends the read as incomplete; this piece is not counted.
            if (!consume_(bytes)) {
                return;
            }
            result_.bytes += length;
        }
        result_.complete = true;
    }

  private:
    // One compression unit: all sparse is zeros, all allocated is stored plain, otherwise its
    // allocated clusters hold the compressed bytes.
    void readUnit(std::uint64_t offset, std::span<std::byte> out) {
        // Offsets are multiples of the unit size, so first is the unit's first cluster.
        const std::uint64_t clusters = data_.compressionUnitClusters;
        const std::uint64_t first = offset / volume_.clusterBytes();
        const std::uint64_t allocated = allocatedClusters(data_.runs, first, clusters);
        // For example, a 16-cluster unit with 10 allocated clusters reads those 10 clusters and
        // decompresses them to the piece's length.
        if (allocated == 0) {
            std::fill(out.begin(), out.end(), std::byte{0});
        } else if (allocated >= clusters) {
            reader_.read(offset, out);
        } else {
            // The buffer for compressed bytes is reused from unit to unit.
            compressed_.resize(allocated * volume_.clusterBytes());
            reader_.read(offset, compressed_);
            Lznt1Result plain = decompressLznt1(compressed_, out.size());
            result_.damagedUnits = result_.damagedUnits || plain.damaged;
            // The output is zeroed first, so output shorter than the piece leaves zeros in the
            // rest.
            std::fill(out.begin(), out.end(), std::byte{0});
            std::copy(plain.bytes.begin(), plain.bytes.end(), out.begin());
        }
    }

    // For example, an initialized size of 1000 and a 1024-byte piece at offset 512 leave bytes
    // from 488 onward zeroed.
    void zeroPastInitialized(std::uint64_t offset, std::span<std::byte> bytes) const {
        if (offset + bytes.size() <= data_.initializedSize) {
            return;
        }
        const std::uint64_t from =
            data_.initializedSize > offset ? data_.initializedSize - offset : 0;
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), std::byte{0});
    }

    const VolumeParameters& volume_;
    const NtfsRunsData& data_;
    const DataConsumer& consume_;
    NtfsDataRead& result_;
    StreamReader reader_;
    std::vector<std::byte> compressed_;
};

}  // namespace

Result<NtfsDataRead> readNtfsData(SectorSource& source, const VolumeParameters& volume,
                                  const FileDataLocator& data, const DataConsumer& consume,
                                  std::stop_token stop) {
    NtfsDataRead result;
    // The consumer gets the whole value in one call, and the read is complete only if the consumer
    // accepts it.
    if (const auto* resident = std::get_if<NtfsResidentData>(&data)) {
        if (resident->encrypted) {
            return encryptedError();
        }
        if (consume(resident->bytes)) {
            result.bytes = resident->bytes.size();
            result.complete = true;
        }
        return result;
    }
    const auto* runs = std::get_if<NtfsRunsData>(&data);
    if (runs == nullptr) {
        // A locator with no runs counts as complete only when it is NoFileData; any other kind
        // returns an incomplete result.
        result.complete = std::holds_alternative<NoFileData>(data);
        return result;
    }
    if (runs->encrypted) {
        return encryptedError();
    }
    // Run offsets are mapped through the cluster size, so a zero size cannot be read.
    if (volume.clusterBytes() == 0) {
        return Error{ErrorCode::InvalidArgument, "The volume's cluster size is not known.",
                     std::nullopt};
    }
    RunsRead(source, volume, *runs, consume, result).run(stop);
    return result;
}

}  // namespace qvx::ntfs
