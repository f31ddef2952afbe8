// Debian's forensics-samples NTFS image: a volume made by others, with the original files as
// the answer key. Every folder ending in "2" was deleted after the files were copied in.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "fixtures/run_program.h"
#include "ntfs_test_volume.h"

namespace qvx::test {
namespace {

const std::filesystem::path kImage = "/usr/share/forensics-samples/fs.ntfs.xz";
const std::filesystem::path kOriginals = "/usr/share/forensics-samples/original-files";
// The image's one partition (its table says so; sfdisk made it).
constexpr std::uint64_t kFirst = 2048;
constexpr std::uint64_t kEnd = 102400;

// The copies of these PNGs inside the image differ from the package's originals in a few bytes
// of their metadata (sleuthkit's icat reads the same bytes from the image as we do).
const std::set<std::string> kCopiedDifferently = {"/pic1/debian.png", "/pic1/debian_logo.png",
                                                  "/pic2/d-debian.png"};
constexpr std::size_t kMostMetadataBytes = 16;

// How many bytes differ: the size difference counts each missing byte.
std::size_t differingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        count += a[i] != b[i];
    }
    return count;
}

FileBytes readHostFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), {});
}

class ForensicsSampleNtfs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kImage) || !std::filesystem::exists(kOriginals)) {
            GTEST_SKIP() << "forensics-samples-ntfs and -files are not installed";
        }
        QVX_SKIP_UNLESS_TOOL("xz");
        const ProgramRun unpacked = runProgramInto({"xz", "-dc", kImage.string()}, dir / "fs.ntfs");
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
        source = std::make_unique<ImageSource>(dir / "fs.ntfs");
        ASSERT_TRUE(searchVolume(*source, kFirst, kEnd, searched));
        files = filesByPath(searched.tree);
    }

    // The original files of the folders whose name ends in `last`.
    std::vector<std::filesystem::path> originals(char last) const {
        std::vector<std::filesystem::path> out;
        for (const auto& folder : std::filesystem::directory_iterator(kOriginals)) {
            if (folder.path().filename().string().back() != last) {
                continue;
            }
            for (const auto& file : std::filesystem::directory_iterator(folder)) {
                out.push_back(file.path());
            }
        }
        return out;
    }

    // Byte for byte, or for the known differently copied files within their metadata bytes.
    void expectRecovered(const FoundEntry& entry, const std::filesystem::path& original) {
        const std::size_t differing =
            differingBytes(readFound(*source, searched.volume, entry), readHostFile(original));
        const bool known = kCopiedDifferently.count(pathOf(original)) != 0;
        EXPECT_LE(differing, known ? kMostMetadataBytes : 0) << pathOf(original);
    }

    static std::string pathOf(const std::filesystem::path& original) {
        // Appended rather than "/" + ..., which GCC 12 at -O3 falsely warns of (-Wrestrict).
        return std::string("/")
            .append(original.parent_path().filename().string())
            .append("/")
            .append(original.filename().string());
    }

    TempDir dir;
    std::unique_ptr<ImageSource> source;
    SearchedVolume searched;
    std::map<std::string, const FoundEntry*> files;
};

TEST_F(ForensicsSampleNtfs, EveryLiveFileComesBackByteForByte) {
    const auto live = originals('1');
    ASSERT_GE(live.size(), 15u);
    for (const auto& original : live) {
        const auto it = files.find(pathOf(original));
        ASSERT_NE(it, files.end()) << pathOf(original);
        EXPECT_FALSE(it->second->deleted) << pathOf(original);
        expectRecovered(*it->second, original);
    }
}

TEST_F(ForensicsSampleNtfs, DeletedFoldersAreListedWithTheirFiles) {
    const auto deleted = originals('2');
    for (const auto& original : deleted) {
        const std::string folder = original.parent_path().filename().string();
        const NodeId node = searched.tree.find({folder});
        ASSERT_NE(node, kNoNode) << folder;
        EXPECT_TRUE(searched.tree.node(node).folder.deleted) << folder;
        const auto it = files.find(pathOf(original));
        ASSERT_NE(it, files.end()) << pathOf(original);
        EXPECT_EQ(it->second->size, std::filesystem::file_size(original)) << pathOf(original);
        // Nothing was written after the deletion, so no deleted file's clusters were reused.
        expectRecovered(*it->second, original);
    }
}

}  // namespace
}  // namespace qvx::test
