/*
 * Implements the FAT test volume. The constructor creates the image and formats it with mkfs.fat
 * at the given sector offset. Every mtools call gets "-i image@@bytes" inserted, so the tool works
 * on the volume inside the image. Each command returns a gtest AssertionResult carrying the tool's
 * output on failure. The free functions run the Standard Search on an image, flatten its tree into
 * paths, and read a found file back through planFileData and copyFileData.
 */
#include "fat_tool_volume.h"

#include <cstdlib>
#include <fstream>

#include "filesystems/plan_file_data.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"

namespace qvx::test {

namespace {

::testing::AssertionResult ran(const std::vector<std::string>& argv) {
    // Any nonzero exit code becomes a failure message with the program name, its stderr and its
    // stdout.
    const ProgramRun run = runProgram(argv);
    if (run.exitCode != 0) {
        return ::testing::AssertionFailure() << argv[0] << " failed: " << run.err << run.out;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

FatToolVolume::FatToolVolume(const TempDir& dir, std::uint64_t sectors, std::uint64_t offset,
                             const std::vector<std::string>& mkfsOptions)
    : image_(dir / "fat.img"), scratch_(dir / "scratch"), sectors_(sectors), offset_(offset) {
    // mtools reads and writes names in the locale's character set.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    makeImage(image_, sectors * kSectorSize);
    const auto result = reformat(offset, mkfsOptions);
    EXPECT_TRUE(result);
    // ready_ stays false when formatting fails, so the tests assert ready() before touching the
    // volume.
    ready_ = static_cast<bool>(result);
}

::testing::AssertionResult FatToolVolume::reformat(std::uint64_t offset,
                                                   const std::vector<std::string>& mkfsOptions) {
    offset_ = offset;
    std::vector<std::string> argv = {"mkfs.fat"};
    argv.insert(argv.end(), mkfsOptions.begin(), mkfsOptions.end());
    // -h records the offset as hidden sectors in the boot sector. The last argument is mkfs.fat's
    // block count in 1 KiB blocks, which is why it is halved. For example, 92,048 sectors at
    // offset 2048 give 45,000 blocks.
    argv.insert(argv.end(), {"--offset=" + std::to_string(offset), "-h", std::to_string(offset),
                             image_.string(), std::to_string((sectors_ - offset) / 2)});
    return ran(argv);
}

::testing::AssertionResult FatToolVolume::mtools(std::vector<std::string> argv) const {
    // The options go after the program name. The offset is in bytes, so sector 2048 becomes
    // 1,048,576.
    argv.insert(argv.begin() + 1,
                {"-i", image_.string() + "@@" + std::to_string(offset_ * kSectorSize)});
    return ran(argv);
}

::testing::AssertionResult FatToolVolume::mkdir(const std::string& path) const {
    return mtools({"mmd", path});
}

::testing::AssertionResult FatToolVolume::put(const std::string& path,
                                              const std::string& contents) const {
    {
        // The inner block closes the scratch file, flushing it before mcopy reads it. trunc drops
        // a longer earlier file, and mcopy's -o overwrites an existing target without asking.
        std::ofstream out(scratch_, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    return mtools({"mcopy", "-o", scratch_.string(), path});
}

::testing::AssertionResult FatToolVolume::remove(const std::string& path) const {
    return mtools({"mdel", path});
}

::testing::AssertionResult FatToolVolume::removeTree(const std::string& path) const {
    return mtools({"mdeltree", path});
}

FileSystemSearch searchVolume(const std::filesystem::path& image,
                              const fat::PartitionRange& range) {
    ImageSource source(image);
    auto search = fat::standardFatSearch(source, range, silentObserver(), {});
    EXPECT_TRUE(search.ok()) << (search.ok() ? "" : search.error().message);
    // After a failed expectation, an empty search is returned so the caller can carry on.
    return search.ok() ? std::move(*search) : FileSystemSearch{};
}

std::vector<ListedFile> allFiles(const FolderTree& tree) {
    std::vector<ListedFile> files;
    for (const TreeNode& node : tree.nodes()) {
        // Root files get the prefix "" and so become "/name" rather than "//name".
        const std::string folder = node.id == tree.root() ? "" : tree.path(node.id);
        for (const FoundEntry& file : node.files) {
            files.push_back({folder + "/" + file.name, file});
        }
    }
    return files;
}

std::vector<std::string> allFolderPaths(const FolderTree& tree) {
    std::vector<std::string> paths;
    for (const TreeNode& node : tree.nodes()) {
        if (node.id != tree.root()) {
            paths.push_back(tree.path(node.id));
        }
    }
    return paths;
}

std::string fileBytes(const std::filesystem::path& image, const FileSystemSearch& search,
                      const FoundEntry& entry, bool* gathered, std::string* error) {
    ImageSource source(image);
    // planFileData decides where the bytes come from: the file's chain, or clusters gathered from
    // free space.
    const auto plan = planFileData(source, search, entry);
    if (!plan) {
        if (error != nullptr) {
            *error = plan.error().message;
        }
        return {};
    }
    if (gathered != nullptr) {
        *gathered = plan->gathered;
    }
    std::string bytes;
    FileCopyReport report;
    const Status copied = copyFileData(
        source, *plan,
        [&](ByteSpan piece) {
            // Appends each piece in order. Returning success() lets the copy continue.
            bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            return success();
        },
        {}, report);
    EXPECT_TRUE(copied.ok());
    return bytes;
}

}  // namespace qvx::test
