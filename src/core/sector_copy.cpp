#include "core/sector_copy.h"

#include <algorithm>

#include "core/engine_step.h"

namespace qvx {

Status copySectorsToFile(SectorSource& source, std::uint64_t first, std::uint64_t bytes,
                         OutputFile& file, std::span<std::byte> buffer,
                         UnreadableSectors& unreadable, const PieceCopied& pieceCopied) {
    const std::uint64_t pieceBytes = buffer.size() / kSectorSize * kSectorSize;
    if (pieceBytes == 0 && bytes != 0) {
        return Error{ErrorCode::InvalidArgument, "No room to read a sector into.", std::nullopt};
    }
    const DescriptorCopy intoFile = [&file](int descriptor, std::uint64_t offset,
                                            std::uint64_t length) {
        return file.appendCopy(descriptor, offset, length);
    };
    for (std::uint64_t done = 0; done < bytes;) {
        const std::uint64_t piece = std::min(bytes - done, pieceBytes);
        const std::uint64_t sector = first + done / kSectorSize;
        const std::uint64_t copied =
            file.copiesInKernel() ? std::min(source.copySectors(sector, piece, intoFile), piece)
                                  : 0;
        if (copied < piece) {
            // The rest is read from the sector the copy stopped in.
            const std::uint64_t skipped = copied / kSectorSize;
            const std::uint64_t rest = piece - skipped * kSectorSize;
            const auto sectors = static_cast<std::uint32_t>((rest + kSectorSize - 1) / kSectorSize);
            readRun(source, sector + skipped, sectors,
                    buffer.first(std::size_t{sectors} * kSectorSize), unreadable);
            const std::size_t within = copied % kSectorSize;
            if (auto written = file.write(ByteSpan(buffer.data() + within, rest - within));
                !written) {
                return written;
            }
        }
        done += piece;
        if (pieceCopied) {
            if (auto heard = pieceCopied(piece); !heard) {
                return heard;
            }
        }
    }
    return success();
}

}  // namespace qvx
