/*
 * Reads disks and image files through POSIX descriptors and turns a failed open into a plain-words
 * error. SystemOpener opens a path read-only and hands the descriptor to a SystemDevice, which
 * owns it and closes it when destroyed. readAt uses pread, so each read carries its own offset and
 * no shared file position is needed. geometry asks fstat first, then the block-device ioctls. A
 * read that finds the device missing sets an atomic flag that gone() reports. deviceOpenError
 * chooses its wording by stat-ing the path and, for a refusal, by the effective user id.
 */
#include "disk/device_opener.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

namespace qvx {

namespace {

class SystemDevice final : public OpenDevice {
  public:
    SystemDevice(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~SystemDevice() override { ::close(fd_); }
    SystemDevice(const SystemDevice&) = delete;
    SystemDevice& operator=(const SystemDevice&) = delete;

    bool readAt(std::uint64_t offset, std::span<std::byte> out) override {
        // off_t is signed, so the last byte read must stay below its maximum. The test is written
        // as size > max - offset so the sum cannot overflow: with offset = max - 10 and 16 bytes
        // it gives 16 > 10 and refuses.
        constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
        if (offset > kMaxOffset || out.size() > kMaxOffset - offset) {
            return false;
        }
        // One request; the loop only continues a transfer the kernel split or a signal cut.
        std::size_t done = 0;
        while (done < out.size()) {
            // Each retry resumes at offset + done, so bytes already copied are never asked for
            // again.
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                      static_cast<off_t>(offset + done));
            // An interrupted call is retried with `done` unchanged.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // The device is marked gone, and the read still fails below.
            if (n < 0 && (errno == ENODEV || errno == ENXIO || errno == ENOMEDIUM)) {
                gone_.store(true);
            }
            // n == 0 is the end of the device. It fails the whole read even when part of the
            // buffer was filled, because the contract is exactly out.size() bytes.
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    Result<DeviceGeometry> geometry() override {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            return deviceOpenError(path_, errno);
        }
        DeviceGeometry geometry;
        // For an image file the size comes from st_size. logicalSectorSize keeps its default of
        // 512 and no CHS values are set.
        if (S_ISREG(info.st_mode)) {
            geometry.sizeInBytes = static_cast<std::uint64_t>(info.st_size);
            return geometry;
        }
        if (!S_ISBLK(info.st_mode)) {
            return Error{ErrorCode::InvalidArgument,
                         fmt::format("{}: not a disk or a disk image file", path_),
                         {}};
        }
        if (::ioctl(fd_, BLKGETSIZE64, &geometry.sizeInBytes) != 0) {
            return deviceOpenError(path_, errno);
        }
        int sectorSize = 0;
        // If BLKSSZGET fails or gives a value that is not positive, the default of 512 stays.
        if (::ioctl(fd_, BLKSSZGET, &sectorSize) == 0 && sectorSize > 0) {
            geometry.logicalSectorSize = static_cast<std::uint32_t>(sectorSize);
        }
        hd_geometry chs{};
        // Zero heads or sectors count as no answer, so the optionals stay empty and describeDisk
        // falls back to 255 and 63.
        if (::ioctl(fd_, HDIO_GETGEO, &chs) == 0 && chs.heads != 0 && chs.sectors != 0) {
            geometry.heads = chs.heads;
            geometry.sectorsPerTrack = chs.sectors;
        }
        return geometry;
    }

    // The flag is atomic, so another thread may ask while a read runs.
    bool gone() const override { return gone_.load(); }
    // The descriptor stays owned by this object and is closed when it is destroyed.
    std::optional<int> descriptor() const override { return fd_; }

  private:
    std::string path_;
    int fd_;
    std::atomic<bool> gone_{false};
};

class SystemOpener final : public DeviceOpener {
  public:
    Result<std::unique_ptr<OpenDevice>> open(const std::string& path) const override {
        // Read-only, always: this is the only open() of a disk or image in the program.
        // O_NONBLOCK keeps a FIFO given as a source from blocking the open; block devices and
        // regular files read the same with it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            return deviceOpenError(path, errno);
        }
        return std::unique_ptr<OpenDevice>(std::make_unique<SystemDevice>(path, fd));
    }
};

}  // namespace

const DeviceOpener& DeviceOpener::system() {
    // A function-local static is built once, even under concurrent first calls.
    static const SystemOpener opener;
    return opener;
}

namespace {

// What the name is, when it is something: the same errno means different things for a disk,
// an image file and a socket.
std::optional<mode_t> fileTypeOf(const std::string& path) {
    struct stat info {};
    // stat follows symlinks. When it fails the type is unknown, and callers treat that like a
    // missing file.
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_mode & S_IFMT;
}

Error permissionError(const std::string& path, bool asRoot) {
    const auto type = fileTypeOf(path);
    // A nullopt compares unequal to S_IFREG, so a path that could not be stat-ed falls through to
    // the disk wording.
    if (type == S_IFREG) {
        return {ErrorCode::PermissionDenied,
                fmt::format("{}: permission denied (this user may not read the image file)", path),
                {}};
    }
    if (asRoot) {
        // Root was refused: not a question of rights the user can gain.
        return {ErrorCode::PermissionDenied,
                fmt::format("{}: not permitted, even to root (a container or security policy "
                            "forbids reading this disk)",
                            path),
                {}};
    }
    return {ErrorCode::PermissionDenied,
            fmt::format("{}: permission denied (reading a disk needs root or membership of the "
                        "'disk' group)",
                        path),
            {}};
}

}  // namespace

// An effective uid of 0 counts as root.
Error deviceOpenError(const std::string& path, int err) {
    return deviceOpenError(path, err, ::geteuid() == 0);
}

Error deviceOpenError(const std::string& path, int err, bool asRoot) {
    switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            // A socket (ENXIO), or a device node of something that is not a disk.
            if (const auto type = fileTypeOf(path); type && *type != S_IFBLK) {
                return {ErrorCode::InvalidArgument,
                        fmt::format("{}: not a disk or a disk image file", path),
                        {}};
            }
            return {ErrorCode::NotFound, fmt::format("{}: no such disk or image", path), {}};
        case ENOMEDIUM:
            return {ErrorCode::NotFound,
                    fmt::format("{}: no medium in the drive (insert the card or disk)", path),
                    {}};
        case EACCES:
        case EPERM:
            return permissionError(path, asRoot);
        default:
            // Any other errno is reported as an I/O error with the system's own text.
            return {ErrorCode::Io, fmt::format("{}: {}", path, std::strerror(err)), {}};
    }
}

}  // namespace qvx
