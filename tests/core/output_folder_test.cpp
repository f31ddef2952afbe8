/*
 * Tests OutputFolder, which opens a destination directory and saves files into it. writeFile saves
 * in one call; create returns a file that is written, may be given a modification time, and is
 * then committed, with or without replacing. The tests expect an existing name to be numbered with
 * numberedName rather than overwritten. Links in the folder are neither followed nor replaced,
 * names that leave the folder are refused, and an abandoned, dropped or cut-short file leaves no
 * entry behind.
 */
#include "core/output_folder.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/read_file.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// Views the characters as bytes without copying, so the view is valid only while the text lives;
// literals suffice here.
ByteSpan asBytes(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Sets up files the tests expect to stay untouched; the temporary stream flushes and closes at the
// end of the statement.
void writeText(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Every name in `folder`, hidden ones included: nothing temporary may stay behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFolder, WritesFilesWholeAndLeavesNothingElse) {
    TempDir dir;
    auto folder = OutputFolder::open(dir / "out");
    ASSERT_TRUE(folder) << folder.error().message;
    auto saved = folder->writeFile("VOKA00001.jpg", asBytes("picture"));
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved->name, "VOKA00001.jpg");
    EXPECT_FALSE(saved->renamed);
    EXPECT_EQ(saved->bytes, 7u);
    EXPECT_EQ(readFile(dir / "out" / "VOKA00001.jpg"), "picture");
    // Exactly one name, so no temporary or hidden leftover may remain after the save.
    EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{"VOKA00001.jpg"});
}

TEST(OutputFolder, NeverReplacesAFileButNumbersTheNewOne) {
    TempDir dir;
    writeText(dir / "VOKA00001.jpg", "earlier recovery");
    writeText(dir / "VOKA00001 (2).jpg", "another");
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    // Both the plain name and its "(2)" variant are taken, so the new file must land on "(3)".
    auto saved = folder->writeFile("VOKA00001.jpg", asBytes("new"));
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved->name, "VOKA00001 (3).jpg");
    EXPECT_TRUE(saved->renamed);
    EXPECT_EQ(readFile(dir / "VOKA00001.jpg"), "earlier recovery");
    EXPECT_EQ(readFile(dir / "VOKA00001 (2).jpg"), "another");
    EXPECT_EQ(readFile(dir / "VOKA00001 (3).jpg"), "new");
}

// Overwrite, asked for by the user: a regular file is replaced whole; a link or a folder of
// that name is left alone and the new file numbered; a file whose write failed replaces
// nothing.
TEST(OutputFolder, ReplacesOnlyARegularFileAndOnlyWithAWholeFile) {
    TempDir dir;
    writeText(dir / "kept.txt", "earlier recovery");
    writeText(dir / "victim", "precious");
    // A link under a name the test later asks to replace; replacing it must not write through to
    // the file it points at.
    fs::create_symlink(dir / "victim", dir / "link.txt");
    fs::create_directory(dir / "folder.txt");
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->holds("kept.txt"));
    EXPECT_TRUE(folder->holds("link.txt"));
    EXPECT_TRUE(folder->holds("folder.txt"));
    EXPECT_FALSE(folder->holds("new.txt"));
    // A name that climbs out of the folder counts as not held, even though the file it reaches
    // exists.
    EXPECT_FALSE(folder->holds("../victim"));

    struct Case {
        const char* name;
        const char* savedAs;
        bool replaced;
    };
    // Only the regular file is replaced in place; the link and the directory keep their names, and
    // the new file takes the first free numbered name.
    for (const Case& c :
         {Case{"kept.txt", "kept.txt", true}, Case{"link.txt", "link (2).txt", false},
          Case{"folder.txt", "folder (2).txt", false}, Case{"new.txt", "new.txt", false}}) {
        SCOPED_TRACE(c.name);
        auto file = folder->create(c.name);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(asBytes("recovered")));
        auto saved = file->commitReplacing();
        ASSERT_TRUE(saved) << saved.error().message;
        EXPECT_EQ(saved->name, c.savedAs);
        EXPECT_EQ(saved->replaced, c.replaced);
        EXPECT_EQ(readFile(dir / c.savedAs), "recovered");
    }
    EXPECT_EQ(readFile(dir / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.txt"));

    writeText(dir / "whole.txt", "whole");
    auto failed = folder->create("whole.txt");
    ASSERT_TRUE(failed);
    failed->abandon();
    // Once abandoned, a file cannot be committed even with replacing, so the existing file of that
    // name keeps its content.
    EXPECT_FALSE(failed->commitReplacing());
    EXPECT_EQ(readFile(dir / "whole.txt"), "whole");
}

TEST(OutputFolder, FollowsNoSymbolicLinkPlantedInTheFolder) {
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "elsewhere");
    writeText(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", dir / "out" / "VOKA00001.jpg");
    fs::create_symlink(dir / "elsewhere", dir / "out" / "sub");
    fs::create_symlink(dir / "victim", dir / "out" / "dangling-looking.png");

    auto folder = OutputFolder::open(dir / "out");
    ASSERT_TRUE(folder);
    auto saved = folder->writeFile("VOKA00001.jpg", asBytes("carved"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "VOKA00001 (2).jpg");  // the link's name counts as taken
    EXPECT_EQ(readFile(dir / "victim"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "out" / "VOKA00001.jpg"));

    EXPECT_FALSE(folder->subfolder("sub"));  // a link where a folder should be is refused
    EXPECT_FALSE(folder->subfolders("sub/deeper"));
    // Nothing was created through the link to the other directory.
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(OutputFolder, MakesNestedFoldersAndRefusesNamesThatLeaveThem) {
    TempDir dir;
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    auto nested = folder->subfolders("DCIM//100CANON/");
    ASSERT_TRUE(nested) << nested.error().message;
    ASSERT_TRUE(nested->writeFile("IMG_0001.JPG", asBytes("x")));
    EXPECT_EQ(readFile(dir / "DCIM" / "100CANON" / "IMG_0001.JPG"), "x");

    // The empty name, the dot entries, a slash and an embedded NUL must each be refused by create
    // and by subfolder alike.
    const std::string_view refused[] = {"", ".", "..", "a/b", std::string_view("a\0b", 3)};
    for (const std::string_view bad : refused) {
        EXPECT_FALSE(folder->create(bad)) << bad;
        EXPECT_FALSE(folder->subfolder(bad)) << bad;
    }
    // The path starts with a valid component, yet its climb out of the folder must refuse it and
    // create nothing beside the temporary directory.
    EXPECT_FALSE(folder->subfolders("a/../../escape"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));
}

TEST(OutputFolder, AnAbandonedOrUncommittedFileLeavesNoTrace) {
    TempDir dir;
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    {
        auto file = folder->create("half.jpg");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(asBytes("first half")));
    }  // dropped without commit: the stopped save
    auto file = folder->create("other.jpg");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(asBytes("x")));
    // Abandoning after a write discards the bytes already written, and the later commit is
    // expected to fail.
    file->abandon();
    EXPECT_FALSE(file->commit());
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(OutputFolder, SetsTheModificationTime) {
    TempDir dir;
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    auto file = folder->create("old.txt");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(asBytes("1999")));
    // Seconds and nanoseconds since the epoch; the commit must keep this time rather than reset it
    // to the moment of the rename.
    ASSERT_TRUE(file->setModificationTime({915148800, 0}));  // 1999-01-01
    ASSERT_TRUE(file->commit());
    struct stat info {};
    ASSERT_EQ(::stat((dir / "old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 915148800);
}

TEST(OutputFolder, AFolderThatCannotTakeFilesFailsAtOpen) {
    TempDir dir;
    writeText(dir / "a-file", "");
    // With false as the second argument, neither a regular file nor a missing path may open as a
    // folder.
    EXPECT_FALSE(OutputFolder::open(dir / "a-file", false));
    EXPECT_FALSE(OutputFolder::open(dir / "missing", false));
    EXPECT_FALSE(OutputFolder::open(""));
}

// A file that does not fit (here a file-size limit stands for a full disk) fails at the write
// and disappears; nothing cut short stays under its name. Runs in a child so that the limit
// and its signal stay there.
TEST(OutputFolder, AFileThatCannotBeWrittenWholeIsRemoved) {
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring the signal raised when the size limit is exceeded turns the oversized write
        // into an error return instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 4096 bytes, so the 10000-byte file cannot fit.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto folder = OutputFolder::open(dir.path());
        // Exit code 2 marks a failed open and 3 a save wrongly reported as done; _exit skips the
        // test framework's handlers in the child.
        if (!folder) {
            ::_exit(2);
        }
        const std::vector<std::byte> big(10000);
        auto saved = folder->writeFile("big.bin", big);
        ::_exit(saved ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The parent can check the folder only once the child has finished: the cut-short file must be
    // gone.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
    EXPECT_EQ(numberedName("VOKA00001.jpg", 2), "VOKA00001 (2).jpg");
    EXPECT_EQ(numberedName("archive.tar.gz", 3), "archive.tar (3).gz");
    EXPECT_EQ(numberedName("README", 2), "README (2)");
    // A name starting with a dot is treated as having no extension, so the number goes at the end.
    EXPECT_EQ(numberedName(".hidden", 2), ".hidden (2)");
}

}  // namespace
}  // namespace qvx
