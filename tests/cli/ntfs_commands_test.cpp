// `qvx files` and `qvx recover` on an NTFS volume made by mkntfs and ntfs-writer.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fixtures/disk_image.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/run_program.h"

namespace qvx::test {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives no bytes, so the comparisons
// below fail instead of throwing.
FileBytes fileAt(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), {});
}

// The listing's line for `path`, without its path; empty when there is none.
std::string lineOf(const std::string& listing, const std::string& path) {
    // The path must be the line's last field and must end it. Searching " /Old/\n" matches the
    // folder's own line and not "/Old/gone.bin", and "/Docs/b.bin" does not match
    // "/Docs/b.bin:extra". The leading space keeps a longer path that ends in the same text from
    // matching.
    const std::size_t end = listing.find(" " + path + "\n");
    if (end == std::string::npos) {
        return {};
    }
    // Goes back to the newline before the match; when there is none, the path sits on the first
    // line, which then starts at 0.
    const std::size_t begin = listing.rfind('\n', end);
    return listing.substr(begin == std::string::npos ? 0 : begin + 1,
                          end - (begin == std::string::npos ? 0 : begin + 1));
}

// The fields of a line, split at runs of spaces.
std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    // Extraction with >> splits at any whitespace and skips leading and repeated spaces.
    for (std::string field; in >> field;) {
        fields.push_back(field);
    }
    return fields;
}

// Each test gets its own freshly written volume, so a test that zeroes the boot sector leaves the
// others untouched.
class NtfsCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkntfs");
        QVX_SKIP_UNLESS_NTFS_WRITER();
        ASSERT_TRUE(volume.ready());
        // The script runs in order. a.txt gets its time after its content is written. b.bin gets a
        // named stream "extra". t.txt is created inside the folder made by compdir before it is
        // filled. gone.bin is deleted before its folder, and the tests expect both as deleted
        // entries.
        ASSERT_TRUE(volume.write({
            line({"mkdir", "/Docs"}),
            line({"write", "/Docs/a.txt", volume.host("a", letter)}),
            line({"write", "/Docs/b.bin", volume.host("b", noise)}),
            line({"stream", "/Docs/b.bin", "extra", volume.host("extra", extra)}),
            line({"compdir", "/Comp"}),
            line({"create", "/Comp/t.txt"}),
            line({"write", "/Comp/t.txt", volume.host("t", text)}),
            line({"mkdir", "/Old"}),
            line({"write", "/Old/gone.bin", volume.host("gone", gone)}),
            line({"time", "/Docs/a.txt", "1600000000"}),
            line({"delete", "/Old/gone.bin"}),
            line({"delete", "/Old"}),
        }));
        // The range is the whole image in 512-byte sectors, with the file system named outright;
        // for a 32 MiB image, --end is 65536.
        selection = {volume.image().string(),
                     "--start",
                     "0",
                     "--end",
                     std::to_string(std::filesystem::file_size(volume.image()) / 512),
                     "--fs",
                     "NTFS"};
    }

    // Puts the command name first, then the shared selection, then the test's own options, so
    // every command reads the same range.
    std::vector<std::string> command(const std::string& name,
                                     std::initializer_list<std::string> more = {}) const {
        std::vector<std::string> arguments = {name};
        arguments.insert(arguments.end(), selection.begin(), selection.end());
        arguments.insert(arguments.end(), more);
        return arguments;
    }

    // These are set when the fixture is constructed, before SetUp runs, so the script and the
    // later comparisons use the same bytes.
    const FileBytes letter = textBytes(300);
    const FileBytes noise = noiseBytes(100'000, 21);
    const FileBytes extra = textBytes(50);
    const FileBytes text = textBytes(120'000);
    const FileBytes gone = noiseBytes(30'000, 22);
    NtfsTestVolume volume{32 << 20};
    std::vector<std::string> selection;
};

TEST_F(NtfsCommands, FilesListsPathsSizesUtcDatesAndDeletedMarks) {
    const ProgramRun run = runQvx(command("files"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    using Fields = std::vector<std::string>;
    // 1600000000 seconds after the Unix epoch is 2020-09-13 12:26:40 UTC. The line holds the date,
    // the time and the size, with no mark for a live file.
    EXPECT_EQ(fieldsOf(lineOf(run.out, "/Docs/a.txt")), (Fields{"2020-09-13", "12:26:40Z", "300"}));
    EXPECT_EQ(fieldsOf(lineOf(run.out, "/Docs/b.bin:extra")).back(), "50");
    // Deleted entries end with "deleted", while the third field still gives the deleted file's
    // size, 30000.
    EXPECT_EQ(fieldsOf(lineOf(run.out, "/Old/gone.bin")).back(), "deleted");
    EXPECT_EQ(fieldsOf(lineOf(run.out, "/Old/")).back(), "deleted");
    EXPECT_EQ(fieldsOf(lineOf(run.out, "/Old/gone.bin"))[2], "30000");
    // With --deleted, only deleted entries are listed, so the live a.txt must be absent; each
    // entry names its kind, here ntfsRuns.
    const ProgramRun json = runQvx(command("files", {"--json", "--deleted"}));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"path\":\"/Old/gone.bin\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"kind\":\"ntfsRuns\""), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("/Docs/a.txt"), std::string::npos) << json.out;
}

TEST_F(NtfsCommands, RecoverBringsBackEveryFileWithItsFolderAndTime) {
    TempDir out;
    // Recovery rebuilds the folder tree under the output folder and saves the named stream as its
    // own file, "b.bin:extra".
    const ProgramRun run = runQvx(command("recover", {"--out", (out / "saved").string()}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::filesystem::path saved = out / "saved";
    EXPECT_EQ(fileAt(saved / "Docs" / "a.txt"), letter);
    EXPECT_EQ(fileAt(saved / "Docs" / "b.bin"), noise);
    EXPECT_EQ(fileAt(saved / "Docs" / "b.bin:extra"), extra);
    EXPECT_EQ(fileAt(saved / "Comp" / "t.txt"), text);
    EXPECT_EQ(fileAt(saved / "Old" / "gone.bin"), gone);
    struct stat info {};
    ASSERT_EQ(stat((saved / "Docs" / "a.txt").c_str(), &info), 0);
    // The recovered file must carry the modification time the script set.
    EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
}

TEST_F(NtfsCommands, TheAdvanceSearchFindsTheVolumeWithoutItsBootSector) {
    // With sector 0 zeroed, the volume has no boot sector at its start.
    zeroSector(volume.image(), 0);
    // The Standard Search reads the copy of the boot sector in the volume's last sector.
    const ProgramRun standard = runQvx(command("files"));
    ASSERT_EQ(standard.exitCode, 0) << standard.err;
    EXPECT_NE(standard.err.find("backup copy was used"), std::string::npos) << standard.err;
    EXPECT_EQ(fieldsOf(lineOf(standard.out, "/Docs/a.txt")).back(), "300");
    // --advance lists the file systems it finds as numbered fields; the one found here must be
    // NTFS, starting at sector 0.
    const ProgramRun listed = runQvx(command("files", {"--advance"}));
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("2.   Partition Type                    :    NTFS\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("3.   File System Start                :    0\n"), std::string::npos)
        << listed.out;
    // --filesystem 1 picks the first one that list showed; listing and recovery through it must
    // match what the intact volume gave.
    const ProgramRun files = runQvx(command("files", {"--advance", "--filesystem", "1"}));
    ASSERT_EQ(files.exitCode, 0) << files.err;
    EXPECT_EQ(fieldsOf(lineOf(files.out, "/Docs/a.txt")),
              (std::vector<std::string>{"2020-09-13", "12:26:40Z", "300"}));
    EXPECT_EQ(fieldsOf(lineOf(files.out, "/Old/gone.bin")).back(), "deleted");
    TempDir out;
    const ProgramRun saved = runQvx(
        command("recover", {"--advance", "--filesystem", "1", "--out", (out / "saved").string()}));
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(fileAt(out / "saved" / "Docs" / "b.bin"), noise);
}

}  // namespace
}  // namespace qvx::test
