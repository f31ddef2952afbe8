#include "ntfs_test_volume.h"

#include <fstream>
#include <random>

#include "filesystems/ntfs/ntfs_file_data.h"
#include "filesystems/ntfs/ntfs_tree.h"
#include "filesystems/ntfs/ntfs_validation.h"
#include "fixtures/run_program.h"

namespace qvx::test {

FileBytes noiseBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    FileBytes bytes(size);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

FileBytes textBytes(std::size_t size) {
    static const std::string kWords[] = {"sector ", "cluster ", "record ", "folder ",
                                         "NTFS ",   "found ",   "lost ",   "\n"};
    FileBytes bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        const std::string& word = kWords[(i * 7 + i / 13) % 8];
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    bytes.resize(size);
    return bytes;
}

NtfsTestVolume::NtfsTestVolume(std::uint64_t bytes, const std::vector<std::string>& options)
    : image_(dir_ / "volume.img") {
    makeImage(image_, bytes);
    std::vector<std::string> argv = {"mkntfs", "-F", "-Q", "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(image_.string());
    ready_ = runProgram(argv).exitCode == 0;
}

std::string NtfsTestVolume::host(const std::string& name, const FileBytes& bytes) {
    const std::filesystem::path file = dir_ / ("host-" + name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

::testing::AssertionResult NtfsTestVolume::write(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& l : lines) {
        script += l + "\n";
    }
    const auto writer = std::filesystem::path(QVX_RUNTIME_DIR) / "ntfs-writer";
    const ProgramRun run = runProgram({writer.string(), image_.string()}, script);
    if (run.exitCode != 0) {
        return ::testing::AssertionFailure() << "ntfs-writer: " << run.err;
    }
    return ::testing::AssertionSuccess();
}

std::string line(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string& f : fields) {
        out += (out.empty() ? "" : "\t") + f;
    }
    return out;
}

::testing::AssertionResult searchVolume(SectorSource& source, std::uint64_t first,
                                        std::uint64_t end, SearchedVolume& out,
                                        EngineObserver& observer) {
    UnreadableSectors unreadable;
    auto volume = ntfs::validateNtfs(source, first, end, unreadable);
    if (!volume) {
        return ::testing::AssertionFailure() << "validation: " << volume.error().message;
    }
    out.volume = *volume;
    auto scan = ntfs::scanMft(source, out.volume, observer, {});
    if (!scan) {
        return ::testing::AssertionFailure() << "scan: " << scan.error().message;
    }
    out.scan = std::move(*scan);
    out.tree = ntfs::buildNtfsTree(out.scan.folders, out.scan.files, observer);
    return ::testing::AssertionSuccess();
}

std::map<std::string, const FoundEntry*> filesByPath(const FolderTree& tree) {
    std::map<std::string, const FoundEntry*> files;
    for (const TreeNode& node : tree.nodes()) {
        const std::string folder = node.id == tree.root() ? "" : tree.path(node.id);
        for (const FoundEntry& file : node.files) {
            files.emplace(folder + "/" + file.name, &file);
        }
    }
    return files;
}

FileBytes readFound(SectorSource& source, const VolumeParameters& volume, const FoundEntry& entry) {
    FileBytes bytes;
    const auto read = ntfs::readNtfsData(source, volume, entry.data, [&](ByteSpan piece) {
        for (std::byte b : piece) {
            bytes.push_back(std::to_integer<std::uint8_t>(b));
        }
        return true;
    });
    EXPECT_TRUE(read.ok()) << entry.name << ": " << (read ? "" : read.error().message);
    if (read) {
        EXPECT_TRUE(read->complete) << entry.name;
    }
    return bytes;
}

}  // namespace qvx::test
