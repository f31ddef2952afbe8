/*
 * Writes a contiguous run of the source's bytes into a new file through an OutputFolder, reading
 * whole sectors in runs of up to 1024 into one buffer and trimming the last run to the requested
 * length. A stop, a disk that stops answering or a write error returns before commit(), so no name
 * ever holds a partial copy; copySectorsToFile only opens the file's parent folder and hands the
 * name to copySectors.
 */
#include "results/sector_copy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_step.h"

namespace qvx {
namespace {

constexpr std::uint32_t kRunSectors = 1024;

}  // namespace

Result<SectorCopy> copySectors(SectorSource& source, std::uint64_t firstSector,
                               std::uint64_t length, const OutputFolder& folder,
                               std::string_view name, std::stop_token stop) {
    const std::uint64_t sectors = (length + kSectorSize - 1) / kSectorSize;
    const std::uint64_t available = source.sectorCount();
    // A source of size 0 is not bounds-checked; comparing firstSector first keeps the subtraction
    // from wrapping.
    if (available != 0 && (firstSector > available || sectors > available - firstSector)) {
        return Error{ErrorCode::InvalidArgument,
                     "The picture at sector " + std::to_string(firstSector) +
                         " runs past the end of the disk.",
                     firstSector};
    }

    auto created = folder.create(name);
    if (!created) {
        return created.error();
    }
    // Until commit() the copy has no name of its own: one that is stopped or fails goes away
    // with `out`.
    OutputFile& out = *created;
    // Held for the whole copy and let go on every return.
    const std::shared_ptr<void> held = source.hold();
    SectorCopy copy;
    std::vector<std::byte> buffer(std::size_t{kRunSectors} * kSectorSize);
    std::uint64_t written = 0;
    while (written < length) {
        if (stop.stop_requested()) {
            return Error{ErrorCode::Cancelled,
                         "Stopped before " + (folder.path() / name).string() + " was complete.",
                         {}};
        }
        // `written` grows by whole runs until the last, so it stays a multiple of the sector size
        // here and gives the next sector to read.
        const std::uint64_t sector = firstSector + written / kSectorSize;
        const auto count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kRunSectors, sectors - written / kSectorSize));
        readRun(source, sector, count, buffer, copy.unreadable);
        if (const auto gone = copy.unreadable.stoppedAnsweringAt()) {
            return Error{ErrorCode::ReadFailed,
                         "The disk stopped answering at sector " + std::to_string(*gone) + ".",
                         *gone};
        }
        const auto bytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::uint64_t{count} * kSectorSize, length - written));
        if (auto status = out.write({buffer.data(), bytes}); !status) {
            return status.error();
        }
        written += bytes;
    }
    auto saved = out.commit();
    if (!saved) {
        return saved.error();
    }
    copy.file = std::move(*saved);
    return copy;
}

Result<SectorCopy> copySectorsToFile(SectorSource& source, std::uint64_t firstSector,
                                     std::uint64_t length, const std::filesystem::path& file,
                                     std::stop_token stop) {
    // A bare file name is placed in the current directory.
    const std::filesystem::path parent = file.has_parent_path() ? file.parent_path() : ".";
    auto folder = OutputFolder::open(parent, false);
    if (!folder) {
        return folder.error();
    }
    return copySectors(source, firstSector, length, *folder, file.filename().string(),
                       std::move(stop));
}

}  // namespace qvx
