#include "ntfs_test_volume.h"

#include <fstream>
#include <random>

#include "filesystems/file_data.h"
#include "filesystems/ntfs/ntfs_file_plan.h"
#include "filesystems/ntfs/ntfs_standard_search.h"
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
        const std::string folder = node.id == tree.root() ? "" : tree.path(node.id);
        for (const FoundEntry& file : node.files) {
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
    const auto keep = [&](ByteSpan piece) {
        for (std::byte b : piece) {
            bytes.push_back(std::to_integer<std::uint8_t>(b));
        }
        return success();
    };
    if (const Status copied = copyFileData(source, *plan, keep, {}, report); !copied) {
        return copied.error();
    }
    if (report.bytes != plan->size || !report.unreadable.empty()) {
        return Error{ErrorCode::ReadFailed, "the copy came out short", std::nullopt};
    }
    return bytes;
}

FileBytes readFound(SectorSource& source, const VolumeParameters& volume, const FoundEntry& entry) {
    auto bytes = savedBytes(source, volume, entry.data);
    if (!bytes) {
        ADD_FAILURE() << entry.name << ": " << bytes.error().message;
        return {};
    }
    return std::move(*bytes);
}

}  // namespace qvx::test
