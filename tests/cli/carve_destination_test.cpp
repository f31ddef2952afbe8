// What `qvx carve --save/--thumbnails` writes into a folder others can write to: links planted
// there are not followed (not to a file, not to the image being searched, not to a device
// serving it) and no file that is there is replaced; every picture lands beside them instead.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "sample_card.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

// Reads a file whole as text bytes. A path that cannot be opened gives an empty string.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A loop device over `image`, attached for writing, or none (not root, no loop devices).
class WritableLoop {
  public:
    // Attaches `image` to a free loop device without mounting it. `device_` stays empty when the
    // user is not root or `losetup` fails, and callers test for that.
    explicit WritableLoop(const fs::path& image, const fs::path& scratch) {
        const fs::path deviceFile = scratch / "loop-device";
        if (::geteuid() != 0 ||
            std::system(fmt::format("losetup --find --show '{}' >'{}' 2>/dev/null", image.string(),
                                    deviceFile.string())
                            .c_str()) != 0) {
            return;
        }
        std::ifstream(deviceFile) >> device_;
    }
    // Detaches only a device that was attached.
    ~WritableLoop() {
        if (!device_.empty()) {
            (void)std::system(fmt::format("losetup -d '{}'", device_).c_str());
        }
    }
    WritableLoop(const WritableLoop&) = delete;
    WritableLoop& operator=(const WritableLoop&) = delete;

    const std::string& device() const { return device_; }

  private:
    std::string device_;
};

TEST(CarveDestination, PlantedLinksAndFilesAreNeitherFollowedNorReplaced) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    // A snapshot of the image, used to prove afterwards that nothing wrote through a link into it.
    const std::string imageBefore = contentOf(card.image);
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "a file the user owns";
    const fs::path saved = dir / "saved";
    const fs::path thumbs = dir / "thumbs";
    fs::create_directories(saved);
    fs::create_directories(thumbs);

    // name in the folder -> where the planted link points (empty: a plain file of its own)
    std::map<fs::path, fs::path> planted = {
        {saved / "VOKA00001.jpg", victim},
        {saved / "VOKA00002.png", card.image},  // the image being searched
        {saved / "VOKA00003.gif", ""},
        {thumbs / "index.html", victim},
        {thumbs / "VOKA00002.png.png", card.image},
        {thumbs / "VOKA00003.gif.png", ""},
    };
    // A link to a device serving the searched image is planted only where a loop device could be
    // attached. The expected name of the fourth saved picture depends on this.
    const WritableLoop loop(card.image, dir.path());
    if (!loop.device().empty()) {
        planted[saved / "VOKA00004.jpg"] = loop.device();
    }
    // An empty target plants a plain file with content of its own; any other target plants a
    // symbolic link.
    for (const auto& [name, target] : planted) {
        if (target.empty()) {
            std::ofstream(name) << "a file from an earlier run";
        } else {
            fs::create_symlink(target, name);
        }
    }

    const auto run = runQvx(
        {"carve", card.image.string(), "--save", saved.string(), "--thumbnails", thumbs.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Neither the file behind a link nor the searched image may have changed.
    EXPECT_EQ(contentOf(victim), "a file the user owns");
    EXPECT_TRUE(contentOf(card.image) == imageBefore) << "the searched image was written";
    // Each planted link is still a link with its old target, and each planted file keeps its old
    // content.
    for (const auto& [name, target] : planted) {
        if (target.empty()) {
            EXPECT_EQ(contentOf(name), "a file from an earlier run") << name;
        } else {
            ASSERT_TRUE(fs::is_symlink(name)) << name;
            EXPECT_EQ(fs::read_symlink(name), target) << name;
        }
    }
    // Each picture is saved whole beside what was in its way.
    const std::map<std::string, std::string> expected = {
        {"VOKA00001 (2).jpg", "EXIF JPEG"},
        {"VOKA00002 (2).png", "PNG"},
        {"VOKA00003 (2).gif", "GIF"},
        {loop.device().empty() ? "VOKA00004.jpg" : "VOKA00004 (2).jpg", "JPEG"},
    };
    // Finds each saved file's picture by its description and compares the bytes.
    for (const auto& [name, what] : expected) {
        for (const auto& picture : card.pictures) {
            if (picture.what == what) {
                const std::string bytes = contentOf(saved / name);
                EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), picture.bytes)
                    << name;
            }
        }
    }
    // The contact sheet and the thumbnails likewise, and the sheet shows the names they got.
    const std::string sheet = contentOf(thumbs / "index (2).html");
    // A planted `VOKA00002.png.png` makes its thumbnail "VOKA00002.png (2).png", numbered before
    // the last extension. `VOKA00001.jpg.png` was free, so that thumbnail keeps its plain name.
    EXPECT_NE(sheet.find("src=\"VOKA00002.png (2).png\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("src=\"VOKA00001.jpg.png\""), std::string::npos) << sheet;
    // The summary names the sheet by the path it actually received.
    EXPECT_NE(run.out.find("contact sheet " + (thumbs / "index (2).html").string()),
              std::string::npos)
        << run.out;
}

TEST(CarveDestination, ASecondRunIntoTheSameFolderKeepsTheFirstRunsPictures) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const fs::path saved = dir / "saved";
    // The second run finds each first-run file in its way and saves beside it.
    for (int run = 0; run < 2; ++run) {
        const auto result =
            runQvx({"carve", card.image.string(), "--save", saved.string(), "--no-thumbnails"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    for (const char* name :
         {"VOKA00001.jpg", "VOKA00001 (2).jpg", "VOKA00004.jpg", "VOKA00004 (2).jpg"}) {
        EXPECT_TRUE(fs::is_regular_file(saved / name)) << name;
    }
    // Both runs carved the same card, so the first picture's two copies match.
    EXPECT_EQ(contentOf(saved / "VOKA00001.jpg"), contentOf(saved / "VOKA00001 (2).jpg"));
}

TEST(CarveDestination, AFolderThatCannotBeWrittenIsRefusedBeforeTheSearch) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    // Read and execute only, so the owner may list the folder but not create files in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // A user who can still write, such as root, gets the permissions back and the test is skipped.
    if (::access(locked.c_str(), W_OK) == 0) {
        fs::permissions(locked, fs::perms::owner_all);
        GTEST_SKIP() << "this user may write into any folder (root)";
    }
    const auto run =
        runQvx({"carve", card.image.string(), "--save", locked.string(), "--no-thumbnails"});
    // Permissions are restored before any check, so the temporary folder can still be removed
    // afterwards.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(locked.string()), std::string::npos) << run.err;
    // No search summary on standard error shows that the refusal came before any sector was read.
    EXPECT_EQ(run.err.find("Searched sectors"), std::string::npos) << "the search ran";
    EXPECT_TRUE(run.out.empty()) << run.out;
}

}  // namespace
}  // namespace qvx::test
