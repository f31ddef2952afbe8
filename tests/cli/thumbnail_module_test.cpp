// `qvx` starts without the picture decoders: they live in libqvx-thumbs.so beside the
// executable, loaded only by a run that makes thumbnails.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "sample_card.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = "libqvx-thumbs.so";

// The program with its signature tables in a folder of its own, without the module.
fs::path copyProgram(const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* file : {"qvx", "Tarvic.dll", "TarvicAdv.dll"}) {
        fs::copy_file(fs::path(QVX_RUNTIME_DIR) / file, folder / file);
    }
    return folder / "qvx";
}

TEST(ThumbnailModule, TheProgramNeedsNoPictureDecoderLibrary) {
    QVX_SKIP_UNLESS_TOOL("readelf");
    const auto run = runProgram({"readelf", "-d", QVX_RUNTIME_DIR "/qvx"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_NE(run.out.find("(NEEDED)"), std::string::npos) << run.out;
    for (const char* library : {"libQt6", "libexiv2", "libtiff"}) {
        EXPECT_EQ(run.out.find(library), std::string::npos) << library << " in\n" << run.out;
    }
}

// Without the module every run that makes no thumbnail works; one that does fails before it
// reads or makes anything, saying what is missing, where it was looked for and how to do
// without. Put beside the copied program, the module is found there.
TEST(ThumbnailModule, OnlyRunsThatMakeThumbnailsNeedTheModuleBesideTheProgram) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const fs::path qvx = copyProgram(dir / "bare");
    const std::string image = card.image.string();
    const fs::path saved = dir / "saved";

    const std::vector<std::vector<std::string>> withoutThumbnails = {
        {"--version"},
        {"partitions", image},
        {"carve", image, "--thorough", "--no-thumbnails", "--json", "--save", saved.string()},
    };
    for (auto arguments : withoutThumbnails) {
        arguments.insert(arguments.begin(), qvx.string());
        const auto run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments[1] << ": " << run.err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(saved), {}),
              static_cast<std::ptrdiff_t>(card.pictures.size()));

    const fs::path thumbs = dir / "thumbs";
    const std::vector<std::string> thumbnailRuns[] = {
        {qvx.string(), "carve", image},
        {qvx.string(), "carve", image, "--json", "--thumbnails", thumbs.string()},
    };
    for (const auto& arguments : thumbnailRuns) {
        const auto run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err.rfind("qvx: cannot make thumbnails: ", 0), 0U) << run.err;
        EXPECT_NE(run.err.find((qvx.parent_path() / kModule).string()), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("--no-thumbnails"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_FALSE(fs::exists(thumbs));

    // A file of that name that is no module is refused the same way.
    std::ofstream(qvx.parent_path() / kModule) << "not a library";
    const auto broken = runProgram(thumbnailRuns[0]);
    EXPECT_EQ(broken.exitCode, 1) << broken.err;
    EXPECT_NE(broken.err.find("cannot make thumbnails"), std::string::npos) << broken.err;

    fs::copy_file(fs::path(QVX_RUNTIME_DIR) / kModule, qvx.parent_path() / kModule,
                  fs::copy_options::overwrite_existing);
    const auto loaded = runProgram(thumbnailRuns[1]);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_NE(loaded.err.find("Thumbnails: 1 embedded, 3 decoded, 0 placeholders"),
              std::string::npos)
        << loaded.err;
    EXPECT_TRUE(fs::exists(thumbs / "VOKA00001.jpg.png"));
    EXPECT_NE(loaded.out.find("\"thumbnail\":\"embedded\""), std::string::npos) << loaded.out;
}

}  // namespace
}  // namespace qvx::test
