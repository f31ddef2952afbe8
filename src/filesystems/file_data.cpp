/*
 * Copies a planned file's bytes, in order and never more than plan.size, to a writer or straight
 * into an output file. copyPlan does the work for both entry points. Inline bytes go out in a
 * single write. Otherwise the extents are walked in order: sparse extents are filled with zeros,
 * and sector extents are read piece by piece into one reused buffer, or handed whole to a run
 * copier when one is given. copyFileData passes no run copier. copyFileDataInto builds a writer
 * and a run copier over the output file that share the caller's report. report.bytes is the
 * running total that ends the copy at plan.size.
 */
#include "filesystems/file_data.h"

#include <algorithm>

#include "core/engine_step.h"
#include "core/sector_copy.h"

namespace qvx {

namespace {

// Takes `bytes` bytes from sector `first` straight to the destination, reading what it must
// into `buffer`.
using RunCopier =
    std::function<Status(std::uint64_t first, std::uint64_t bytes, std::span<std::byte> buffer)>;

// The plan's bytes in order: what the plan holds (inline bytes, sparse runs) and, without
// `copyRun`, the runs of sectors read piece by piece, to `write`; with it, the runs to it.
Status copyPlan(SectorSource& source, const FileDataPlan& plan, const ByteWriter& write,
                const RunCopier& copyRun, const std::stop_token& stop, FileCopyReport& report,
                std::size_t pieceBytes) {
    // Inline bytes, cut to plan.size, are the whole file when present. A plan with neither inline
    // bytes nor extents, such as an empty file, yields an empty slice, so nothing is written and
    // report.bytes is 0.
    if (!plan.inlineBytes.empty() || plan.extents.empty()) {
        const ByteSpan bytes = slice(plan.inlineBytes, 0, plan.size);
        report.bytes = bytes.size();
        return bytes.empty() ? success() : write(bytes);
    }
    // No larger than the file: most files are small, and a buffer is zeroed when made.
    const std::uint64_t fileSectors = (plan.size + kSectorSize - 1) / kSectorSize;
    // The file's sector count is rounded up, and the floor of one sector covers an empty file or a
    // pieceBytes below one sector. Example with 512-byte sectors: a 3000-byte file needs 6
    // sectors, so its buffer is 3072 bytes instead of the 2048 sectors a 1 MiB piece would allow.
    const std::size_t pieceSectors = static_cast<std::size_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(pieceBytes / kSectorSize, fileSectors)));
    std::vector<std::byte> buffer(pieceSectors * kSectorSize);
    for (const DataExtent& extent : plan.extents) {
        // Only sector runs go to the run copier; sparse runs always take the piece loop below, so
        // their zeros pass through `write`.
        if (copyRun && !extent.zeros) {
            if (stop.stop_requested()) {
                report.stopped = true;
                return success();
            }
            const std::uint64_t left = plan.size - report.bytes;
            // The run is cut to the bytes still owed when it holds more whole sectors than remain.
            // Example with 512-byte sectors and 1000 bytes left: a 3-sector run copies 1000 bytes,
            // while a 1-sector run copies 512 and leaves 488 for the next extent.
            const std::uint64_t bytes =
                extent.sectorCount > left / kSectorSize ? left : extent.sectorCount * kSectorSize;
            // The run copier advances report.bytes itself, through its per-piece callback. Zero
            // bytes means the file is already complete, so the run is skipped.
            if (Status copied = bytes == 0 ? success() : copyRun(extent.sector, bytes, buffer);
                !copied) {
                // A failure after the copier marked the report stopped is the cancellation it
                // raised, so it ends the copy as a stop rather than as an error.
                return report.stopped ? success() : copied;
            }
            continue;
        }
        // The loop also ends once plan.size bytes are out, so sectors past the file's end in a
        // longer extent are never read.
        for (std::uint64_t done = 0; done < extent.sectorCount && report.bytes < plan.size;) {
            if (stop.stop_requested()) {
                report.stopped = true;
                return success();
            }
            // The count is bounded by pieceSectors, which is at most the buffer's sector count, so
            // it fits the buffer.
            const auto count = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(extent.sectorCount - done, pieceSectors));
            const std::span<std::byte> piece(buffer.data(), std::size_t{count} * kSectorSize);
            if (extent.zeros) {
                std::fill(piece.begin(), piece.end(), std::byte{0});
            } else {
                // Sectors that cannot be read are noted in report.unreadable, and the copy goes on
                // with the piece as read.
                readRun(source, extent.sector + done, count, piece, report.unreadable);
            }
            // Only the last piece is trimmed. Example: a 1000-byte file read as one 1024-byte
            // piece writes 1000 bytes.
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

}  // namespace

Status copyFileData(SectorSource& source, const FileDataPlan& plan, const ByteWriter& write,
                    const std::stop_token& stop, FileCopyReport& report, std::size_t pieceBytes) {
    return copyPlan(source, plan, write, {}, stop, report, pieceBytes);
}

Status copyFileDataInto(SectorSource& source, const FileDataPlan& plan, OutputFile& file,
                        const std::function<void(std::uint64_t)>& progress,
                        const std::stop_token& stop, FileCopyReport& report,
                        std::size_t pieceBytes) {
    // Progress is told only after the file accepted the bytes, so the counts it hears match what
    // the file holds.
    const ByteWriter write = [&](ByteSpan bytes) {
        Status written = file.write(bytes);
        if (written && progress) {
            progress(bytes.size());
        }
        return written;
    };
    // copySectorsToFile calls the callback once per piece it copied. The callback adds the piece
    // to report.bytes and reports progress. A stop is honoured only while bytes remain, so a
    // finished file is never marked stopped. The Cancelled error it returns is turned back into
    // success by copyPlan.
    const RunCopier copyRun = [&](std::uint64_t first, std::uint64_t bytes,
                                  std::span<std::byte> buffer) {
        return copySectorsToFile(source, first, bytes, file, buffer, report.unreadable,
                                 [&](std::uint64_t piece) -> Status {
                                     report.bytes += piece;
                                     if (progress) {
                                         progress(piece);
                                     }
                                     if (report.bytes < plan.size && stop.stop_requested()) {
                                         report.stopped = true;
                                         return Error{ErrorCode::Cancelled, "Stopped.", {}};
                                     }
                                     return success();
                                 });
    };
    return copyPlan(source, plan, write, copyRun, stop, report, pieceBytes);
}

}  // namespace qvx
