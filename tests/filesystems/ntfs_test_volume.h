// NTFS volumes for engine tests: made by mkntfs, filled and partly deleted by ntfs-writer
// (libntfs-3g, tests/fixtures/ntfs_writer), then searched by the engine like a user's disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine_observer.h"
#include "filesystems/folder_tree.h"
#include "filesystems/ntfs/mft_scan.h"
#include "filesystems/volume_parameters.h"
#include "fixtures/disk_image.h"
#include "fixtures/temp_dir.h"

namespace qvx::test {

using FileBytes = std::vector<std::uint8_t>;

// `size` bytes that do not repeat (seeded), or text that compresses well.
FileBytes noiseBytes(std::size_t size, std::uint32_t seed);
FileBytes textBytes(std::size_t size);

class NtfsTestVolume {
  public:
    // An image of `bytes` formatted with mkntfs and its `options` (e.g. {"-c", "2097152"}).
    NtfsTestVolume(std::uint64_t bytes, const std::vector<std::string>& options = {});

    bool ready() const { return ready_; }
    const std::filesystem::path& image() const { return image_; }

    // Gives `bytes` a name that writer lines can use as their HOSTFILE.
    std::string host(const std::string& name, const FileBytes& bytes);
    // Runs ntfs-writer over the image with `lines` (tab-separated fields, see ntfs_writer.c).
    ::testing::AssertionResult write(const std::vector<std::string>& lines);

  private:
    TempDir dir_;
    std::filesystem::path image_;
    bool ready_ = false;
};

// A writer line from its fields.
std::string line(std::initializer_list<std::string> fields);

// What the Standard Search gives for the volume at sector `first` of an image.
struct SearchedVolume {
    VolumeParameters volume;
    FolderTree tree;
    std::vector<std::string> notices;
};
::testing::AssertionResult searchVolume(SectorSource& source, std::uint64_t first,
                                        std::uint64_t end, SearchedVolume& out,
                                        EngineObserver& observer = silentObserver());

// Every file of the tree by its path ("/Docs/a.txt"; the catch-all folder's by
// "/QVX_Miscellaneous/...").
std::map<std::string, const FoundEntry*> filesByPath(const FolderTree& tree);

// The bytes of `locator` as saving gets them: its plan, copied; the error of either.
Result<FileBytes> savedBytes(SectorSource& source, const VolumeParameters& volume,
                             const FileDataLocator& locator);

// The bytes of a found file as saving gets them (its plan, copied); a failure is noted.
FileBytes readFound(SectorSource& source, const VolumeParameters& volume, const FoundEntry& entry);

}  // namespace qvx::test

#define QVX_SKIP_UNLESS_NTFS_WRITER()                                                       \
    if (!std::filesystem::exists(std::filesystem::path(QVX_RUNTIME_DIR) / "ntfs-writer")) { \
        GTEST_SKIP() << "ntfs-writer was not built (libntfs-3g is missing)";                \
    }
