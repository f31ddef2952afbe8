// Finds where a file's bytes lie in a disk image as one unbroken run starting at a sector
// boundary, the way a carver can recover them byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <QByteArray>

namespace qvx::tools {

inline constexpr std::uint64_t kSectorSize = 512;

// The first sector of the run holding all of `file`, if there is one.
std::optional<std::uint64_t> locateWhole(std::span<const std::byte> image, const QByteArray& file);

}  // namespace qvx::tools
