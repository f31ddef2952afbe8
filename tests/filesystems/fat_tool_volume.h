// FAT volumes for tests, made as a user would: mkfs.fat formats, mtools fills (folders,
// files, deletions), and the image is read back through the sector reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystems/fat/fat_standard_search.h"
#include "fixtures/temp_dir.h"

namespace qvx::test {

class FatToolVolume {
  public:
    // An image of `sectors` sectors holding one FAT volume at `offset` (the whole rest of the
    // image), formatted with `mkfsOptions` (for example {"-F", "16", "-s", "64"}).
    FatToolVolume(const TempDir& dir, std::uint64_t sectors, std::uint64_t offset,
                  const std::vector<std::string>& mkfsOptions);

    // Formats the same image again (a quick format, as a camera does) with a volume from
    // `offset` to its end; the later mtools commands work on the new volume.
    ::testing::AssertionResult reformat(std::uint64_t offset,
                                        const std::vector<std::string>& mkfsOptions);

    // mtools commands on the volume; paths inside it start with "::/".
    ::testing::AssertionResult mkdir(const std::string& path) const;
    ::testing::AssertionResult put(const std::string& path, const std::string& contents) const;
    ::testing::AssertionResult remove(const std::string& path) const;      // a file
    ::testing::AssertionResult removeTree(const std::string& path) const;  // a folder

    const std::filesystem::path& image() const { return image_; }
    std::uint64_t offset() const { return offset_; }
    fat::PartitionRange range(PartitionFileSystem fileSystem) const {
        return {fileSystem, offset_, sectors_};
    }
    bool ready() const { return ready_; }

  private:
    ::testing::AssertionResult mtools(std::vector<std::string> argv) const;

    std::filesystem::path image_;
    std::filesystem::path scratch_;
    std::uint64_t sectors_;
    std::uint64_t offset_;
    bool ready_ = false;
};

// Runs the Standard Search on the image and returns it (failing the test on an error).
FileSystemSearch searchVolume(const std::filesystem::path& image, const fat::PartitionRange& range);

// "/A/B/name" -> entry, for every file in the tree (deleted ones too).
struct ListedFile {
    std::string path;
    FoundEntry entry;
};
std::vector<ListedFile> allFiles(const FolderTree& tree);
std::vector<std::string> allFolderPaths(const FolderTree& tree);

// The bytes of a listed file as the search's FAT plans them; empty with `error` set when the
// plan fails.
std::string fileBytes(const std::filesystem::path& image, const FileSystemSearch& search,
                      const FoundEntry& entry, bool* gathered = nullptr,
                      std::string* error = nullptr);

}  // namespace qvx::test
