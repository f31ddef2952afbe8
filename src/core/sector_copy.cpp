#include "core/sector_copy.h"

#include <algorithm>

#include "core/engine_step.h"

namespace qvx {

namespace {

// Bytes asked of the kernel at once: few calls for a picture of several megabytes, and a stop
// heard within one piece's copy even from a slow card.
constexpr std::uint64_t kKernelPieceBytes = std::uint64_t{4} << 20;

}  // namespace

Status copySectorsToFile(SectorSource& source, std::uint64_t first, std::uint64_t bytes,
                         OutputFile& file, std::span<std::byte> buffer,
                         UnreadableSectors& unreadable, const PieceCopied& pieceCopied) {
    const std::uint64_t bufferBytes = buffer.size() / kSectorSize * kSectorSize;
    if (bufferBytes == 0 && bytes != 0) {
        return Error{ErrorCode::InvalidArgument, "No room to read a sector into.", std::nullopt};
    }
    const DescriptorCopy intoFile = [&file](int descriptor, std::uint64_t offset,
                                            std::uint64_t length) {
        return file.appendCopy(descriptor, offset, length);
    };
    const auto heard = [&pieceCopied](std::uint64_t piece) {
        return pieceCopied ? pieceCopied(piece) : success();
    };
    for (std::uint64_t done = 0; done < bytes;) {
        if (file.copiesInKernel()) {
            const std::uint64_t piece = std::min(bytes - done, kKernelPieceBytes);
            const std::uint64_t copied =
                std::min(source.copySectors(first + done / kSectorSize, piece, intoFile), piece);
            done += copied;
            if (copied != 0) {
                if (auto status = heard(copied); !status) {
                    return status;
                }
            }
            if (copied == piece) {
                continue;
            }
        }
        // What the kernel did not copy is read, a buffer's worth, before the kernel is asked
        // again (at once it would only wait for the same unreadable sector a second time); from
        // the start of the sector `done` is in, as a copy may stop inside one.
        const std::size_t within = done % kSectorSize;
        const std::uint64_t piece = std::min(bytes - done, bufferBytes - within);
        const auto sectors =
            static_cast<std::uint32_t>((within + piece + kSectorSize - 1) / kSectorSize);
        readRun(source, first + done / kSectorSize, sectors,
                buffer.first(std::size_t{sectors} * kSectorSize), unreadable);
        if (auto written = file.write(ByteSpan(buffer.data() + within, piece)); !written) {
            return written;
        }
        done += piece;
        if (auto status = heard(piece); !status) {
            return status;
        }
    }
    return success();
}

}  // namespace qvx
