#include "disk/sector_reader.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace qvx {

namespace {

// Closes the descriptor when the call ends, whatever path it takes.
class ReadOnlyDevice {
  public:
    explicit ReadOnlyDevice(const std::string& name)
        : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyDevice() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ReadOnlyDevice(const ReadOnlyDevice&) = delete;
    ReadOnlyDevice& operator=(const ReadOnlyDevice&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Reads exactly out.size() bytes at `offset`; false on an error or a short read.
    bool readAt(std::uint64_t offset, std::span<std::byte> out) const {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
};

Error openError(const std::string& name, int err) {
    switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return {ErrorCode::NotFound, fmt::format("{}: no such disk or image", name), {}};
        case EACCES:
        case EPERM:
            return {ErrorCode::PermissionDenied,
                    fmt::format("{}: permission denied (reading a disk needs root or membership "
                                "of the 'disk' group)",
                                name),
                    {}};
        default:
            return {ErrorCode::Io, fmt::format("{}: {}", name, std::strerror(err)), {}};
    }
}

}  // namespace

std::int32_t SectorReader::ReadSectors(const std::string& deviceName, std::uint64_t lba,
                                       std::uint32_t count, std::byte* buffer) const {
    ReadOnlyDevice device(deviceName);
    if (!device.isOpen()) {
        return 0;
    }
    const std::size_t bytes = std::size_t{count} * kSectorSize;
    if (device.readAt(lba * kSectorSize, {buffer, bytes})) {
        return 1;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        (void)device.readAt((lba + i) * kSectorSize,
                            {buffer + i * kSectorSize, std::size_t{kSectorSize}});
    }
    return 0;
}

Status SectorReader::probe(const std::string& deviceName) {
    ReadOnlyDevice device(deviceName);
    if (!device.isOpen()) {
        return openError(deviceName, errno);
    }
    return success();
}

Result<std::uint64_t> SectorReader::sizeInBytes(const std::string& deviceName) {
    ReadOnlyDevice device(deviceName);
    if (!device.isOpen()) {
        return openError(deviceName, errno);
    }
    struct stat info {};
    if (::fstat(device.fd(), &info) != 0) {
        return openError(deviceName, errno);
    }
    if (S_ISBLK(info.st_mode)) {
        std::uint64_t size = 0;
        if (::ioctl(device.fd(), BLKGETSIZE64, &size) != 0) {
            return openError(deviceName, errno);
        }
        return size;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::int32_t DeviceSectorSource::readSectors(std::uint64_t lba, std::uint32_t count,
                                             std::span<std::byte> buffer) {
    if (buffer.size() < std::size_t{count} * kSectorSize) {
        return 0;
    }
    return reader_.ReadSectors(deviceName_, lba, count, buffer.data());
}

}  // namespace qvx
