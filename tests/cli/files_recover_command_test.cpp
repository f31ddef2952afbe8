// `qvx files` and `qvx recover` on a partitioned card image made with sfdisk, mkfs.fat and
// mtools.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/sector_source.h"
#include "fixtures/disk_image.h"
#include "fixtures/read_file.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;
using test::runQvx;

// Each test gets a new 150,000-sector image with one FAT32 partition from sector 2048. It holds a
// folder, two pictures, a text file and a volume label, and one picture is deleted so it survives
// only as a deleted entry.
class FilesAndRecover : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("sfdisk")
        QVX_SKIP_UNLESS_TOOL("mkfs.fat")
        QVX_SKIP_UNLESS_TOOL("mcopy")
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        test::makeImage(image_, 150'000 * kSectorSize);
        ASSERT_TRUE(
            test::partitionWithSfdisk(image_, "label: dos\nstart=2048, size=140000, type=c\n"));
        ASSERT_TRUE(test::formatFat(image_, 2048, 140'000, 32));
        mtools({"mmd", "::/Fotos"});
        put("::/Fotos/Strand am Meer.jpg", std::string(9'000, 's'));
        put("::/Fotos/Alt Bild.jpg", std::string(3'000, 'a'));
        put("::/liste.txt", "eins zwei drei");
        // Deleting after copying leaves the 3000 'a' bytes on the volume behind a deleted entry,
        // which the tests then list and recover.
        mtools({"mdel", "::/Fotos/Alt Bild.jpg"});
        mtools({"mlabel", "::CARD 2026"});
    }

    void mtools(std::vector<std::string> argv) {
        // Inserts "-i image@@offset" after the tool name, so every mtools command works on the
        // partition 2048 * 512 = 1,048,576 bytes into the image.
        argv.insert(argv.begin() + 1, {"-i", image_.string() + "@@" + std::to_string(2048 * 512)});
        const auto run = test::runProgram(argv);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // Stages the contents in one scratch file, overwritten by each call, and copies it in with
    // mcopy.
    void put(const std::string& path, const std::string& contents) {
        std::ofstream(dir_ / "scratch", std::ios::binary) << contents;
        mtools({"mcopy", (dir_ / "scratch").string(), path});
    }

    test::TempDir dir_;
    // Declared after dir_ because members are initialised in declaration order and this path is
    // built from dir_.
    const fs::path image_ = dir_ / "card.img";
};

TEST_F(FilesAndRecover, ListsEveryEntryOrOnlyTheDeletedOnes) {
    const auto all = runQvx({"files", image_.string(), "--partition", "1"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    for (const char* path :
         {"/Fotos/", "/Fotos/Strand am Meer.jpg", "/Fotos/Alt Bild.jpg", "/liste.txt"}) {
        EXPECT_NE(all.out.find(path), std::string::npos) << path << "\n" << all.out;
    }
    // The volume label is a row of the root, marked as what it is.
    EXPECT_NE(all.out.find("<LABEL>         /CARD 2026\n"), std::string::npos) << all.out;
    // Three files: both pictures, the deleted one included, and liste.txt.
    EXPECT_NE(all.err.find("and 3 file(s) listed"), std::string::npos) << all.err;
    const auto deleted =
        runQvx({"files", image_.string(), "--partition", "1", "--deleted", "--json"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    const auto record = nlohmann::json::parse(deleted.out);  // exactly one line
    EXPECT_EQ(record["path"], "/Fotos/Alt Bild.jpg");
    EXPECT_EQ(record["deleted"], true);
    EXPECT_EQ(record["size"], 3000);
    EXPECT_EQ(record["data"]["kind"], "fatFreeClusters");
    // The same volume named by its sectors.
    const auto byRange = runQvx({"files", image_.string(), "--start", "2048", "--end", "142048",
                                 "--fs", "FAT32", "--deleted"});
    // 142048 is 2048 + 140000, the partition's first sector plus its size, so this range names the
    // same volume.
    EXPECT_EQ(byRange.exitCode, 0) << byRange.err;
    EXPECT_NE(byRange.out.find("/Fotos/Alt Bild.jpg"), std::string::npos);
    const auto missing = runQvx({"files", image_.string(), "--partition", "2"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no partition 2"), std::string::npos) << missing.err;
}

TEST_F(FilesAndRecover, SavesWithFoldersAndTimesAndNeverOverwrites) {
    const fs::path out = dir_ / "saved";
    const auto first =
        runQvx({"recover", image_.string(), "--partition", "1", "--out", out.string()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // 12014 bytes is 9000 + 3000 + 14, the two pictures plus the 14-character text.
    EXPECT_NE(first.out.find("3 file(s) saved (12014 bytes)"), std::string::npos) << first.out;
    EXPECT_EQ(test::readFile(out / "Fotos" / "Strand am Meer.jpg"), std::string(9'000, 's'));
    EXPECT_EQ(test::readFile(out / "Fotos" / "Alt Bild.jpg"), std::string(3'000, 'a'));
    EXPECT_EQ(test::readFile(out / "liste.txt"), "eins zwei drei");
    EXPECT_FALSE(fs::exists(out / "CARD 2026"));  // the label names the volume; it is no file
    // The entry's time (written moments ago by mtools), not the time of saving: whole seconds.
    struct stat info {};
    ASSERT_EQ(::stat((out / "liste.txt").c_str(), &info), 0);
    // FAT keeps times to two seconds, so a time taken from the entry has no nanoseconds and an
    // even second.
    EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    EXPECT_EQ(info.st_mtim.tv_sec % 2, 0);

    // Again, only below /Fotos: the copies get numbered names beside the first ones.
    const auto second =
        runQvx({"recover", image_.string(), "--partition", "1", "--out", out.string(), "/Fotos"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Only the two pictures below /Fotos are saved; names already taken get " (2)" instead of
    // being overwritten, and liste.txt lies outside the chosen folder.
    EXPECT_NE(second.out.find("2 file(s) saved"), std::string::npos) << second.out;
    EXPECT_EQ(test::readFile(out / "Fotos" / "Alt Bild (2).jpg"), std::string(3'000, 'a'));
    EXPECT_FALSE(fs::exists(out / "liste (2).txt"));
}

}  // namespace
}  // namespace qvx
