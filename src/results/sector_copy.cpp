#include "results/sector_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qvx {
namespace {

constexpr std::uint32_t kRunSectors = 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

Error writeError(const std::filesystem::path& file, int error) {
    return Error{ErrorCode::Io, "Cannot write " + file.string() + ": " + std::strerror(error), {}};
}

}  // namespace

Status copySectorsToFile(SectorSource& source, std::uint64_t firstSector, std::uint64_t length,
                         const std::filesystem::path& file, std::stop_token stop) {
    const std::uint64_t sectors = (length + kSectorSize - 1) / kSectorSize;
    const std::uint64_t available = source.sectorCount();
    if (available != 0 && (firstSector > available || sectors > available - firstSector)) {
        return Error{ErrorCode::InvalidArgument,
                     "The picture at sector " + std::to_string(firstSector) +
                         " runs past the end of the disk.",
                     firstSector};
    }

    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) {
        return writeError(file, errno);
    }
    // A copy that cannot be finished is removed: left cut short under its name, it would
    // pass for the picture.
    auto abandon = [&](Error error) -> Status {
        out.reset();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return error;
    };
    std::vector<std::byte> buffer(std::size_t{kRunSectors} * kSectorSize);
    std::uint64_t written = 0;
    while (written < length) {
        if (stop.stop_requested()) {
            return abandon(Error{
                ErrorCode::Cancelled, "Stopped before " + file.string() + " was complete.", {}});
        }
        const std::uint64_t sector = firstSector + written / kSectorSize;
        const auto count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kRunSectors, sectors - written / kSectorSize));
        (void)source.readSectors(sector, count, buffer);  // unreadable sectors come as zeros
        const auto bytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::uint64_t{count} * kSectorSize, length - written));
        if (std::fwrite(buffer.data(), 1, bytes, out.get()) != bytes) {
            return abandon(writeError(file, errno));
        }
        written += bytes;
    }
    if (std::fclose(out.release()) != 0) {
        return abandon(writeError(file, errno));  // the argument reads errno before removal
    }
    return success();
}

}  // namespace qvx
