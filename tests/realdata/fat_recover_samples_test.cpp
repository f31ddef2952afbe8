// `qvx files` and `qvx recover` on Debian's forensics-samples-vfat image, a FAT32 volume
// made by others: folders ending in "1" live, those ending in "2" deleted with their files.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "realdata/realdata_support.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = "/usr/share/forensics-samples";

class VfatSample : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kSamples / "fs.vfat.xz")) {
            GTEST_SKIP() << "forensics-samples-vfat is not installed";
        }
        const ProgramRun unpack =
            runProgramInto({"xz", "-dc", (kSamples / "fs.vfat.xz").string()}, image_);
        ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    }

    TempDir dir_;
    const fs::path image_ = dir_ / "vfat.img";
};

TEST_F(VfatSample, EveryLiveFileRecoveredByteForByte) {
    const fs::path out = dir_ / "recovered";
    const ProgramRun run =
        runQvx({"recover", image_.string(), "--partition", "1", "--out", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("0 could not be read or written"), std::string::npos) << run.out;
    // The package re-saved its PNG originals after the image was made; sleuthkit's own
    // recovery of the image stands for those.
    const fs::path reference = dir_ / "sleuthkit";
    const bool haveReference =
        findTool("tsk_recover") &&
        runProgram({"tsk_recover", "-e", "-o", "2048", image_.string(), reference.string()})
                .exitCode == 0;
    std::size_t compared = 0;
    for (const char* folder : {"audio1", "movie1", "pic1", "text1"}) {
        for (const auto& original : fs::directory_iterator(kSamples / "original-files" / folder)) {
            const fs::path name = fs::path(folder) / original.path().filename();
            const fs::path saved = out / name;
            ASSERT_TRUE(fs::exists(saved)) << name;
            if (original.path().extension() == ".png") {
                if (haveReference) {
                    EXPECT_EQ(sha256OfFile(saved), sha256OfFile(reference / name)) << name;
                }
                continue;
            }
            EXPECT_EQ(sha256OfFile(saved), sha256OfFile(original.path())) << name;
            ++compared;
        }
    }
    EXPECT_GE(compared, 15u);
}

TEST_F(VfatSample, DeletedFoldersListedWithTheirFiles) {
    const ProgramRun run =
        runQvx({"files", image_.string(), "--partition", "1", "--deleted", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> listed;
    std::size_t start = 0;
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto record = nlohmann::json::parse(run.out.substr(start, end - start));
        EXPECT_TRUE(record.at("deleted").get<bool>());
        listed.insert(record.at("path").get<std::string>());
    }
    for (const char* folder : {"audio2", "movie2", "pic2", "text2"}) {
        // Appended rather than "/" + ..., which GCC 12 at -O3 falsely warns of (-Wrestrict).
        EXPECT_EQ(listed.count(std::string("/").append(folder).append("/")), 1u) << folder;
    }
    // Every original of a deleted folder whose entry survives in it (the PPM and XCF entries
    // of pic2 survive only outside any folder sleuthkit or this search can find).
    for (const char* file :
         {"/audio2/deleted.mp3", "/audio2/deleted.ogg", "/audio2/deleted.wav",
          "/movie2/movie-hello.avi", "/movie2/movie-hello.mp4", "/pic2/IMG_20191224_234846.jpg",
          "/pic2/d-debian.jpg", "/text2/d-text.pdf", "/text2/test.sh"}) {
        EXPECT_EQ(listed.count(file), 1u) << file;
    }
}

}  // namespace
}  // namespace qvx::test
