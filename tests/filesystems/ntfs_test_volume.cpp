/*
 * Helpers that let tests run the NTFS Standard Search over a sector range of an image, index the
 * files it found by path, and read a file's bytes the way saving does. searchVolume fills a
 * SearchedVolume. Its volume parameters then feed savedBytes or readFound, which plan the file
 * from its locator and gather every copied piece into one byte vector.
 */
#include "ntfs_test_volume.h"

#include "filesystems/file_data.h"
#include "filesystems/ntfs/ntfs_file_plan.h"
#include "filesystems/ntfs/ntfs_standard_search.h"

namespace qvx::test {

::testing::AssertionResult searchVolume(SectorSource& source, std::uint64_t first,
                                        std::uint64_t end, SearchedVolume& out,
                                        EngineObserver& observer) {
    // The search's error message becomes the assertion message, so a test wrapping this in
    // ASSERT_TRUE shows why the volume could not be searched.
    auto search = ntfs::standardNtfsSearch(source, first, end, observer, {});
    if (!search) {
        return ::testing::AssertionFailure() << search.error().message;
    }
    out.volume = search->active.volume;
    out.tree = std::move(search->tree);
    out.notices = std::move(search->notices);
    return ::testing::AssertionSuccess();
}

std::map<std::string, const FoundEntry*> filesByPath(const FolderTree& tree) {
    std::map<std::string, const FoundEntry*> files;
    for (const TreeNode& node : tree.nodes()) {
        // The root's folder part is left empty, so its files key as "/name" and not through the
        // root's own path.
        const std::string folder = node.id == tree.root() ? "" : tree.path(node.id);
        for (const FoundEntry& file : node.files) {
            // emplace keeps the first entry when two files share a path, so a later duplicate is
            // absent from the map; the pointers point into the tree, which must outlive the map.
            files.emplace(folder + "/" + file.name, &file);
        }
    }
    return files;
}

Result<FileBytes> savedBytes(SectorSource& source, const VolumeParameters& volume,
                             const FileDataLocator& locator) {
    const auto plan = ntfs::planNtfsFile(source, volume, locator);
    if (!plan) {
        return plan.error();
    }
    FileBytes bytes;
    FileCopyReport report;
    // Each piece that copyFileData hands over is appended as it arrives, so bytes grows into the
    // whole file.
    const auto keep = [&](ByteSpan piece) {
        for (std::byte b : piece) {
            bytes.push_back(std::to_integer<std::uint8_t>(b));
        }
        return success();
    };
    if (const Status copied = copyFileData(source, *plan, keep, {}, report); !copied) {
        return copied.error();
    }
    // A copy that reports success still fails here if its byte count differs from the plan's size
    // or it recorded unreadable ranges, so tests never compare a partial file.
    if (report.bytes != plan->size || !report.unreadable.empty()) {
        return Error{ErrorCode::ReadFailed, "the copy came out short", std::nullopt};
    }
    return bytes;
}

FileBytes readFound(SectorSource& source, const VolumeParameters& volume, const FoundEntry& entry) {
    auto bytes = savedBytes(source, volume, entry.data);
    if (!bytes) {
        // Adds a non-fatal test failure naming the file and returns an empty vector, so the test
        // goes on.
        ADD_FAILURE() << entry.name << ": " << bytes.error().message;
        return {};
    }
    return std::move(*bytes);
}

}  // namespace qvx::test
