// What the destination's file system allows: a FAT file system cannot hold a file of 4 GiB or
// more, so a save into one is warned about before such a file is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qvx {

// The largest file FAT can hold: its size field has 32 bits.
inline constexpr std::uint64_t kLargestFatFile = 0xFFFF'FFFFull;

// The file-system type (statfs magic) of the folder `path`, or of the nearest folder above it
// that exists; nothing when none can be asked.
std::optional<std::int64_t> destinationFileSystemType(const std::filesystem::path& path);

// True for the types that keep FAT's 4 GiB limit (vfat, msdos). exFAT has no such limit.
bool limitsFilesTo4GiB(std::int64_t fileSystemType);

// True when a file of `size` bytes cannot be written whole into a file system of that type.
bool needsFat32Warning(std::optional<std::int64_t> fileSystemType, std::uint64_t size);

}  // namespace qvx
