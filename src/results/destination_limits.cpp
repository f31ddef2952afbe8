/*
 * Finds the file-system type of a save destination through statfs, walking up to the nearest
 * folder that answers, and tells whether a file is too large for FAT.
 */
#include "results/destination_limits.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <system_error>

namespace qvx {

std::optional<std::int64_t> destinationFileSystemType(const std::filesystem::path& path) {
    std::error_code error;
    // When absolute fails it returns an empty path, so the loop is skipped and nothing is
    // returned.
    std::filesystem::path at = std::filesystem::absolute(path.empty() ? "." : path, error);
    // Each step drops one component, so the walk ends at the root or an empty path.
    while (!at.empty()) {
        struct statfs info {};
        if (::statfs(at.c_str(), &info) == 0) {
            return static_cast<std::int64_t>(info.f_type);
        }
        const auto parent = at.parent_path();
        // The root is its own parent, so a root that statfs refuses ends the walk.
        if (parent == at) {
            break;
        }
        at = parent;
    }
    return std::nullopt;
}

bool limitsFilesTo4GiB(std::int64_t fileSystemType) {
    return fileSystemType == MSDOS_SUPER_MAGIC;
}

bool needsFat32Warning(std::optional<std::int64_t> fileSystemType, std::uint64_t size) {
    return fileSystemType && limitsFilesTo4GiB(*fileSystemType) && size > kLargestFatFile;
}

}  // namespace qvx
