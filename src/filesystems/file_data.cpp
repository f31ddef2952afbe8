#include "filesystems/file_data.h"

#include <algorithm>

#include "core/engine_step.h"

namespace qvx {

Status copyFileData(SectorSource& source, const FileDataPlan& plan, const ByteWriter& write,
                    const std::stop_token& stop, FileCopyReport& report, std::size_t pieceBytes) {
    if (!plan.inlineBytes.empty() || plan.extents.empty()) {
        const ByteSpan bytes = slice(plan.inlineBytes, 0, plan.size);
        report.bytes = bytes.size();
        return bytes.empty() ? success() : write(bytes);
    }
    // No larger than the file: most files are small, and a buffer is zeroed when made.
    const std::uint64_t fileSectors = (plan.size + kSectorSize - 1) / kSectorSize;
    const std::size_t pieceSectors = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(pieceBytes / kSectorSize, fileSectors)));
    std::vector<std::byte> buffer(pieceSectors * kSectorSize);
    for (const DataExtent& extent : plan.extents) {
        for (std::uint64_t done = 0; done < extent.sectorCount && report.bytes < plan.size;) {
            if (stop.stop_requested()) {
                report.stopped = true;
                return success();
            }
            const auto count = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(extent.sectorCount - done, pieceSectors));
            const std::span<std::byte> piece(buffer.data(), std::size_t{count} * kSectorSize);
            if (extent.zeros) {
                std::fill(piece.begin(), piece.end(), std::byte{0});
            } else {
                readRun(source, extent.sector + done, count, piece, report.unreadable);
            }
            const std::uint64_t take =
                std::min<std::uint64_t>(piece.size(), plan.size - report.bytes);
            if (Status written = write(piece.first(static_cast<std::size_t>(take))); !written) {
                return written;
            }
            report.bytes += take;
            done += count;
        }
    }
    return success();
}

}  // namespace qvx
