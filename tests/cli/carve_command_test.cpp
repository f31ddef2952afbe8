// `qvx carve` as a user runs it: the built program over a small image with known pictures.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>

#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "sample_card.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes. A path that cannot be opened yields an empty vector, so a
// missing output file fails the byte comparison instead of throwing.
Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Collects bare file names, folders included, so a stray subfolder or extra file in the output
// breaks an exact set comparison. `directory_iterator` throws if the folder does not exist.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A thumbnail keeps its picture's proportions: it fits the 100 x 80 cell and reaches two of
// its sides.
bool fillsTheThumbnailCell(QSize size) {
    // Both sides must be positive and within 100 x 80, and at least one must touch the cell's
    // edge. For example, a 640 x 480 picture scaled to fit gives 100 x 75 and passes, while 50 x
    // 40 fits but reaches neither side and fails.
    return size.width() >= 1 && size.height() >= 1 && size.width() <= 100 && size.height() <= 80 &&
           (size.width() == 100 || size.height() == 80);
}

// Each test gets a fresh sample card written into its own temporary folder.
class CarveCommand : public ::testing::Test {
  protected:
    // `dir` is declared before `card`, so it is built first and its path is ready when the card
    // image is made inside it.
    CarveCommand() : card(makeSampleCard(dir / "card.img")) {}
    // Looks a sample picture up by its description. An unknown description throws, so a misspelt
    // name fails the test loudly instead of comparing against nothing.
    const PlacedPicture& picture(std::string_view what) const {
        for (const auto& p : card.pictures) {
            if (p.what == what) {
                return p;
            }
        }
        throw std::logic_error("no such sample picture");
    }
    TempDir dir;
    SampleCard card;
};

TEST_F(CarveCommand, SavesEveryPictureByteForByte) {
    // `--thorough` adds the second signature table, so the BMP is found too. `--no-thumbnails`
    // keeps the output folder to pictures only, which the exact name check below relies on.
    const auto run = runQvx({"carve", card.image.string(), "--thorough", "--save",
                             (dir / "out").string(), "--no-thumbnails"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The General table knows JPEG, PNG and GIF; the Thorough one JPEG (loosely) and BMP, and
    // adds no second copy of a picture the General pass found. A picture's collected bytes run
    // on to the next signature, a saved one ends where it ends.
    const std::map<std::string, std::string> expected = {
        {"VOKA00001.jpg", "EXIF JPEG"},  {"VOKA00002.png", "PNG"}, {"VOKA00003.gif", "GIF"},
        {"VOKA00004.jpg", "plain JPEG"}, {"MEXU00001.bmp", "BMP"},
    };
    std::set<std::string> names;
    for (const auto& [name, what] : expected) {
        names.insert(name);
        EXPECT_EQ(fileBytes(dir / "out" / name), picture(what).bytes) << name;
    }
    // Exactly the expected files and no others: the Thorough pass wrote no duplicate of a picture
    // the General pass already saved.
    EXPECT_EQ(namesIn(dir / "out"), names);
    // Without `--json` the summary goes to standard output.
    EXPECT_NE(run.out.find("Found 5 pictures"), std::string::npos) << run.out;
}

TEST_F(CarveCommand, JsonRecordsDescribeEachPicture) {
    // No `--thorough` here, so the BMP is not found and only four records are expected.
    const auto run = runQvx({"carve", card.image.string(), "--json", "--no-thumbnails"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct Want {
        std::string name;
        std::string type;
        std::string what;
        // A JPEG's up to the next General signature or the end; a PNG's or GIF's, whose
        // structure settles its end, only its own.
        std::uint64_t collectedSectors;
    };
    const auto sectorOf = [&](std::string_view what) { return picture(what).sector; };
    // Rounds a picture up to whole 512-byte sectors: 1300 bytes gives (1300 + 511) / 512 = 3
    // sectors.
    const auto sectorsOf = [&](std::string_view what) {
        return (picture(what).bytes.size() + 511) / 512;
    };
    // The EXIF JPEG is collected up to the PNG's first sector. The plain JPEG comes last on the
    // card, so it runs to the card's end.
    const Want wants[] = {
        {"VOKA00001.jpg", "jpg", "EXIF JPEG", sectorOf("PNG") - sectorOf("EXIF JPEG")},
        {"VOKA00002.png", "png", "PNG", sectorsOf("PNG")},
        {"VOKA00003.gif", "gif", "GIF", sectorsOf("GIF")},
        {"VOKA00004.jpg", "jpg", "plain JPEG", card.sectors - sectorOf("plain JPEG")},
    };
    std::istringstream lines(run.out);
    std::string line;
    std::size_t index = 0;
    // Standard output holds one JSON record per line. The assertion stops at an unexpected extra
    // line before it would index past `wants`.
    for (; std::getline(lines, line); ++index) {
        ASSERT_LT(index, std::size(wants)) << line;
        const Want& want = wants[index];
        const auto record = nlohmann::json::parse(line);
        EXPECT_EQ(record["name"], want.name);
        EXPECT_EQ(record["index"], index);
        EXPECT_EQ(record["first_sector"], sectorOf(want.what)) << want.name;
        // `bytes` counts whole collected sectors, while `picture_bytes` is the picture's exact
        // length within them.
        EXPECT_EQ(record["bytes"], want.collectedSectors * 512) << want.name;
        EXPECT_EQ(record["picture_bytes"], picture(want.what).bytes.size()) << want.name;
        EXPECT_EQ(record["type"], want.type);
        EXPECT_FALSE(record["remark"].get<std::string>().empty());
        EXPECT_EQ(record["complete"], true) << want.name;
    }
    // Catches records that are missing, which the loop alone would not notice.
    EXPECT_EQ(index, std::size(wants));
    // With `--json` the summary moves to standard error, leaving standard output as pure records.
    EXPECT_NE(run.err.find("Found 4 pictures"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("incomplete"), std::string::npos) << run.err;
}

TEST_F(CarveCommand, APictureWithoutItsEndIsMarkedIncomplete) {
    // The plain JPEG's first two sectors, then free space: its end marker is gone.
    const Bytes& jpeg = picture("plain JPEG").bytes;
    ASSERT_GT(jpeg.size(), 1024u);
    // Two sectors of the plain JPEG, then zeros up to 64 sectors in all. The zeros stand in for
    // free space where the rest of the picture would be.
    Bytes image(jpeg.begin(), jpeg.begin() + 1024);
    image.resize(64 * 512, 0);
    const fs::path cut = dir / "cut.img";
    std::ofstream(cut, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    const auto run = runQvx({"carve", cut.string(), "--json", "--no-thumbnails"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Only one picture is on this image, so the whole of standard output parses as a single
    // record.
    const auto record = nlohmann::json::parse(run.out);
    EXPECT_EQ(record["complete"], false);
    EXPECT_EQ(record["picture_bytes"], 1024) << "kept up to the free space, not to the end";
    EXPECT_NE(run.err.find("1 of them incomplete"), std::string::npos) << run.err;
}

// The plain JPEG stored in two pieces with the PNG between them: --json names both pieces,
// --save writes the picture joined, byte for byte, and the summary counts it.
TEST_F(CarveCommand, APictureInTwoPiecesIsJoined) {
    const Bytes& jpeg = picture("plain JPEG").bytes;
    const Bytes& png = picture("PNG").bytes;
    // About half the picture, rounded down to a whole sector. For example, 5000 bytes gives 5000 /
    // 1024 = 4, so the cut is 4 * 512 = 2048. The assertion keeps at least two sectors in the
    // first piece.
    const std::size_t cut = jpeg.size() / 1024 * 512;
    ASSERT_GE(cut, 1024u);
    // Zero-pads to a sector multiple, so every piece and the PNG start on a sector boundary, as
    // they would on a disk.
    const auto padded = [](Bytes bytes) {
        bytes.resize((bytes.size() + 511) / 512 * 512, 0);
        return bytes;
    };
    Bytes image = padded(Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(cut)));
    const Bytes gap = padded(png);
    image.insert(image.end(), gap.begin(), gap.end());
    // The sector where the JPEG's second piece begins: after its first piece and the padded PNG.
    const std::uint64_t second = image.size() / 512;
    const Bytes rest = padded(Bytes(jpeg.begin() + static_cast<long>(cut), jpeg.end()));
    image.insert(image.end(), rest.begin(), rest.end());
    image.resize(image.size() + 64 * 512, 0);
    const fs::path split = dir / "split.img";
    std::ofstream(split, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    const fs::path out = dir / "joined";
    const auto run =
        runQvx({"carve", split.string(), "--json", "--save", out.string(), "--no-thumbnails"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto record = nlohmann::json::parse(line);
    EXPECT_EQ(record["name"], "VOKA00001.jpg");
    EXPECT_EQ(record["complete"], true);
    EXPECT_EQ(record["picture_bytes"], jpeg.size());
    // Piece lengths are in bytes of the picture itself, not padded sectors: the two lengths add up
    // to the JPEG's size.
    const nlohmann::json pieces = {{{"first_sector", 0}, {"length", cut}},
                                   {{"first_sector", second}, {"length", jpeg.size() - cut}}};
    EXPECT_EQ(record["pieces"], pieces);
    EXPECT_EQ(fileBytes(out / "VOKA00001.jpg"), jpeg);
    // The PNG lying between the pieces is still found and saved whole on its own.
    EXPECT_EQ(fileBytes(out / "VOKA00002.png"), png);
    EXPECT_NE(run.err.find("1 of them reassembled"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("incomplete"), std::string::npos) << run.err;
}

TEST_F(CarveCommand, ThumbnailsAndTheirContactSheet) {
    const fs::path thumbs = dir / "thumbs";
    // Each thumbnail is written as the picture's file name plus `.png`, next to an `index.html`
    // contact sheet.
    const auto run = runQvx({"carve", card.image.string(), "--thumbnails", thumbs.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream sheetFile(thumbs / "index.html");
    const std::string sheet(std::istreambuf_iterator<char>(sheetFile), {});
    // Every caption must appear after the previous one, so the sheet lists the pictures in carving
    // order.
    std::size_t previous = 0;
    for (const std::string& name : std::vector<std::string>{"VOKA00001.jpg", "VOKA00002.png",
                                                            "VOKA00003.gif", "VOKA00004.jpg"}) {
        const QImage thumbnail(QString::fromStdString((thumbs / (name + ".png")).string()));
        EXPECT_TRUE(fillsTheThumbnailCell(thumbnail.size())) << name;
        const auto at = sheet.find("<figcaption>" + name + "</figcaption>");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, previous) << name << " out of order";
        previous = at;
    }
    // The three counts add up to the card's four pictures.
    EXPECT_NE(run.out.find("Thumbnails: 1 embedded, 3 decoded, 0 placeholders"), std::string::npos)
        << run.out;
}

TEST_F(CarveCommand, FailuresSayWhyAndExitNonZero) {
    const std::string image = card.image.string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // In order, the cases are: a source that does not exist, an empty sector range, an end past
    // the image, a save path beneath a regular file, and two options that exclude each other.
    const Case cases[] = {
        {{"carve", (dir / "missing.img").string()}, "no such disk or image"},
        {{"carve", image, "--start", "10", "--end", "10"}, "must be below"},
        {{"carve", image, "--end", "999999"}, "past the end"},
        {{"carve", image, "--save", (card.image / "out").string()}, "is not a folder"},
        {{"carve", image, "--thumbnails", (dir / "t").string(), "--no-thumbnails"}, "excludes"},
    };
    for (const auto& c : cases) {
        const auto run = runQvx(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failure writes nothing to standard output; the reason goes only to standard error.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // The refused option pair must not have created the thumbnails folder either.
    EXPECT_FALSE(fs::exists(dir / "t"));
}

TEST_F(CarveCommand, ANameThatIsTakenGetsTheNextNumberedName) {
    // A folder in the way of the second picture's file: the picture is saved beside it.
    const fs::path out = dir / "out";
    // A folder with the second picture's exact name takes that name, so the picture cannot be
    // written there.
    fs::create_directories(out / "VOKA00002.png");
    const auto run =
        runQvx({"carve", card.image.string(), "--save", out.string(), "--no-thumbnails"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_directory(out / "VOKA00002.png"));
    // The next free name puts " (2)" before the extension. The folder is left as it was, and other
    // pictures keep their plain names.
    EXPECT_EQ(fileBytes(out / "VOKA00002 (2).png"), picture("PNG").bytes);
    EXPECT_EQ(fileBytes(out / "VOKA00001.jpg"), picture("EXIF JPEG").bytes);
}

TEST_F(CarveCommand, AFullDestinationFailsTheCommandAndLeavesNothingCutShort) {
    // Files may not grow past 4 blocks (2 KiB in dash, which counts 512-byte blocks; 4 KiB in
    // bash), as on a full disk: less than the first picture and than any thumbnail, whose
    // writes then fail part of the way. A picture smaller than that may still be saved, whole.
    ASSERT_GT(picture("EXIF JPEG").bytes.size(), 4096U);
    // Each option gets its own output folder, named after the option, under `out`.
    for (const std::string option : {"--save", "--thumbnails"}) {
        const fs::path out = dir / "out" / option;
        fs::create_directories(out);
        // The shell applies the file size limit to qvx alone. `trap '' XFSZ` ignores the signal,
        // so an oversized write fails with "File too large" instead of killing the process. `exec`
        // makes the exit code qvx's own.
        const auto run =
            runProgram({"/bin/sh", "-c",
                        fmt::format("trap '' XFSZ; ulimit -f 4 && exec '{}' carve '{}' {} '{}' {}",
                                    QVX_RUNTIME_DIR "/qvx", card.image.string(), option,
                                    out.string(), option == "--save" ? "--no-thumbnails" : "")});
        EXPECT_NE(run.exitCode, 0) << option;
        EXPECT_NE(run.err.find("Cannot write " + out.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        // What is there is whole: no picture cut short, no empty or broken thumbnail, no
        // contact sheet.
        for (const std::string& name : namesIn(out)) {
            if (option == "--save") {
                const Bytes left = fileBytes(out / name);
                EXPECT_TRUE(std::any_of(card.pictures.begin(), card.pictures.end(),
                                        [&](const PlacedPicture& p) { return p.bytes == left; }))
                    << name << " was left cut short";
            } else {
                const QImage thumbnail(QString::fromStdString((out / name).string()));
                EXPECT_TRUE(fillsTheThumbnailCell(thumbnail.size()))
                    << name << " was left cut short";
            }
        }
    }
}

// A file system on a loop device over an image: saving onto it must be refused both when the
// device and when the image is searched. Needs root and loop devices; skipped otherwise.
class LoopMount {
  public:
    // Builds a 16 MiB ext4 image, attaches it to a free loop device and mounts it. If the user is
    // not root or any step fails, it stops early and `ready()` stays false.
    explicit LoopMount(const fs::path& dir) : mountPoint_(dir / "mnt") {
        const fs::path image = dir / "fs.img";
        fs::create_directories(mountPoint_);
        const fs::path deviceFile = dir / "device";
        if (::geteuid() != 0 ||
            std::system(fmt::format("truncate -s 16M '{0}' && mkfs.ext4 -q -F '{0}' >/dev/null "
                                    "2>&1 && losetup --find --show '{0}' >'{1}' 2>/dev/null",
                                    image.string(), deviceFile.string())
                            .c_str()) != 0) {
            return;
        }
        // `losetup --show` wrote the device's path into this file.
        std::ifstream(deviceFile) >> device_;
        mounted_ =
            std::system(fmt::format("mount '{}' '{}' 2>/dev/null", device_, mountPoint_.string())
                            .c_str()) == 0;
        image_ = image;
    }
    // Tears down only what was set up: it unmounts before detaching, and detaches even when the
    // mount failed.
    ~LoopMount() {
        if (mounted_) {
            (void)std::system(fmt::format("umount '{}'", mountPoint_.string()).c_str());
        }
        if (!device_.empty()) {
            (void)std::system(fmt::format("losetup -d '{}'", device_).c_str());
        }
    }
    // Not copyable, so the mount and the device are released exactly once.
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    bool ready() const { return mounted_; }
    const std::string& device() const { return device_; }
    const fs::path& image() const { return image_; }
    const fs::path& mountPoint() const { return mountPoint_; }

  private:
    fs::path mountPoint_;
    fs::path image_;
    std::string device_;
    bool mounted_ = false;
};

TEST_F(CarveCommand, RefusesToSaveOnTheDiskBeingSearched) {
    LoopMount loop(dir.path());
    if (!loop.ready()) {
        GTEST_SKIP() << "needs root, losetup and an ext4 mount";
    }
    const fs::path onIt = loop.mountPoint() / "found";
    // Both the loop device and the image file behind it must be refused. The destination folder
    // must not even be created on the mounted file system.
    for (const std::string& source : {loop.device(), loop.image().string()}) {
        const auto run = runQvx({"carve", source, "--save", onIt.string(), "--no-thumbnails"});
        EXPECT_EQ(run.exitCode, 1) << source;
        EXPECT_NE(run.err.find("the disk being searched"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(onIt)) << source;
    }
    // Searching the same device while saving off it succeeds, so the refusal above depends on the
    // destination alone.
    const auto elsewhere =
        runQvx({"carve", loop.device(), "--save", (dir / "found").string(), "--no-thumbnails"});
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
}

}  // namespace
}  // namespace qvx::test
