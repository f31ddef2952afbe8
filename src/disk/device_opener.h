// How the sector reader gets at a device: opened read-only, read by byte offset, asked for its
// size and geometry. The system's opener is the one place in the program that opens a disk or
// image; tests put devices of their own (failing sectors, wrong rights) in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/error.h"

namespace qvx {

// What the device itself says about its size and layout.
struct DeviceGeometry {
    std::uint64_t sizeInBytes = 0;
    std::uint32_t logicalSectorSize = 512;
    // The kernel's CHS view, where the driver offers one (never for image files).
    std::optional<std::uint32_t> heads;
    std::optional<std::uint32_t> sectorsPerTrack;
};

class OpenDevice {
  public:
    virtual ~OpenDevice() = default;

    // Reads exactly out.size() bytes from byte `offset`. False on an I/O error, a short read
    // (the end of the device) or an offset the platform cannot address.
    virtual bool readAt(std::uint64_t offset, std::span<std::byte> out) = 0;

    // Fails for anything that is neither a block device nor a regular file.
    virtual Result<DeviceGeometry> geometry() = 0;

    // True once a read found the device gone (a card pulled out of its reader, a disk dropped
    // off its bus): every later read fails too, so nobody should ask sector by sector.
    virtual bool gone() const { return false; }

    // The read-only descriptor behind the reads, for copies made in the kernel; none for a
    // device that is not a plain file or block device of this machine.
    virtual std::optional<int> descriptor() const { return std::nullopt; }
};

class DeviceOpener {
  public:
    virtual ~DeviceOpener() = default;

    // Opens `path` for reading only; the device is closed when the result goes away.
    virtual Result<std::unique_ptr<OpenDevice>> open(const std::string& path) const = 0;

    // Block devices and image files of this machine.
    static const DeviceOpener& system();
};

// The plain-words error for a failed open of `path` with errno value `err`. What the words
// say depends on what `path` is (an image file, a disk, a socket) and, for a refusal, on
// whether the program runs as root (`asRoot`; the process's own when not given).
Error deviceOpenError(const std::string& path, int err);
Error deviceOpenError(const std::string& path, int err, bool asRoot);

}  // namespace qvx
