// The file list's rows and a save plan over what the FAT Standard Search finds on a volume that
// mkfs.fat formatted and mtools filled, with one folder's entry then marked deleted by hand.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "filesystems/fat/fat_standard_search.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "results/folder_listing.h"
#include "results/save_plan.h"

namespace qvx {
namespace {

constexpr std::uint64_t kSectors = 80'000;
const CalendarTime kNow{2026, 12, 13, 3, 0, 0};

::testing::AssertionResult ran(const std::vector<std::string>& argv) {
    const auto run = test::runProgram(argv);
    if (run.exitCode == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << argv.front() << ": " << run.err;
}

// Writes `mark` as the first byte of the entry that begins with this 11-byte short name and
// attribute.
void markEntry(const std::filesystem::path& image, const std::string& nameAndAttr, char mark) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto at = bytes.find(nameAndAttr);
    ASSERT_NE(at, std::string::npos) << nameAndAttr;
    ASSERT_EQ(at % 32, 0u);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(mark);
}

// Marks the folder entry with this 11-byte short name deleted, as deleting it would (its
// clusters and everything in them stay as they were).
void deleteFolderEntry(const std::filesystem::path& image, const std::string& shortName) {
    markEntry(image, shortName + '\x10', static_cast<char>(0xE5));
}

const ListRow* rowNamed(const std::vector<ListRow>& rows, std::string_view name) {
    for (const ListRow& row : rows) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

TEST(ListingOnAFatVolume, DeletedFoldersFat16RootTypesAndASavePlan) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    test::TempDir dir;
    const auto image = test::makeImage(dir / "card.img", kSectors * kSectorSize);
    ASSERT_TRUE(
        ran({"mkfs.fat", "-F", "16", "-s", "4", image.string(), std::to_string(kSectors / 2)}));
    const std::string i = image.string();
    for (const auto& [name, text] : {std::pair{"archive.zip", "zip"}, {"inner.txt", "text"}}) {
        std::ofstream(dir / name) << text;
    }
    ASSERT_TRUE(ran({"mmd", "-i", i, "::/OLD", "::/OLD/INNER", "::/KEPT"}));
    ASSERT_TRUE(ran({"mcopy", "-i", i, (dir / "archive.zip").string(), "::/"}));
    ASSERT_TRUE(ran({"mcopy", "-i", i, (dir / "archive.zip").string(), "::/KEPT/"}));
    ASSERT_TRUE(ran({"mcopy", "-i", i, (dir / "inner.txt").string(), "::/OLD/INNER/"}));
    deleteFolderEntry(image, "OLD        ");

    test::ImageSource source(image);
    auto search = fat::standardFatSearch(source, {PartitionFileSystem::Fat16, 0, kSectors},
                                         silentObserver(), {});
    ASSERT_TRUE(search.ok()) << search.error().message;
    FolderTree& tree = search->tree;

    const auto root = folderListing(tree, tree.root(), PartitionFileSystem::Fat16, kNow);
    const ListRow* zip = rowNamed(root, "archive.zip");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->type, "Compressed File");
    EXPECT_EQ(zip->sizeText(), "3");
    const ListRow* old = rowNamed(root, "_LD");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->type, "Deleted FOLDER");
    const ListRow* kept = rowNamed(root, "KEPT");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->type, "FOLDER");
    // Folders come before files.
    EXPECT_LT(old - root.data(), zip - root.data());
    EXPECT_LT(kept - root.data(), zip - root.data());

    const auto inKept = folderListing(tree, kept->folder, PartitionFileSystem::Fat16, kNow);
    ASSERT_EQ(inKept.size(), 1u);
    EXPECT_EQ(inKept[0].type, "Winzip File");

    // INNER's own entry is intact; it is shown deleted because its folder is.
    const auto inOld = folderListing(tree, old->folder, PartitionFileSystem::Fat16, kNow);
    const ListRow* inner = rowNamed(inOld, "INNER");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->type, "Deleted FOLDER");
    EXPECT_TRUE(tree.node(inner->folder).folder.deleted);

    const FileSavePlan plan = planFileSave(tree, {{}, {old->folder}, {}},
                                           PartitionFileSystem::Fat16, filesKeptInTree(tree));
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].folder, "_LD/INNER");
    EXPECT_EQ(plan.items[0].name, "inner.txt");
    EXPECT_EQ(plan.items[0].size, 4u);
    EXPECT_TRUE(plan.items[0].modified.has_value());
}

std::vector<std::string> fileNames(const std::vector<ListRow>& rows) {
    std::vector<std::string> names;
    for (const ListRow& row : rows) {
        if (!row.isFolder()) {
            names.push_back(row.name);
        }
    }
    return names;
}

// The FAT16 root area is read sector by sector: an end mark there ends only its sector, while
// in a folder of clusters it ends the listing. The volume label is a row of the root, under its
// text, and no file to save.
TEST(ListingOnAFatVolume, VolumeLabelAndEndMarksInTheFat16RootAndInAFolder) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    test::TempDir dir;
    const auto image = test::makeImage(dir / "card.img", kSectors * kSectorSize);
    ASSERT_TRUE(ran({"mkfs.fat", "-F", "16", "-s", "4", "-n", "MY CARD 01", image.string(),
                     std::to_string(kSectors / 2)}));
    const std::string i = image.string();
    std::vector<std::string> rootFiles{"mcopy", "-i", i};
    std::vector<std::string> folderFiles = rootFiles;
    for (int n = 1; n <= 20; ++n) {
        for (const std::string prefix : {"FILE", "SUB"}) {
            const auto path = dir / fmt::format("{}{:02}.TXT", prefix, n);
            std::ofstream(path) << n;
            (prefix == "FILE" ? rootFiles : folderFiles).push_back(path.string());
        }
    }
    rootFiles.emplace_back("::/");
    folderFiles.emplace_back("::/DIR/");
    ASSERT_TRUE(ran({"mmd", "-i", i, "::/DIR"}));
    ASSERT_TRUE(ran(rootFiles));
    ASSERT_TRUE(ran(folderFiles));
    // Root sector 0: the label, DIR, FILE01 to FILE14; sector 1: FILE15 to FILE20. The folder's
    // sector 0: ".", "..", SUB01 to SUB14; its sector 1: SUB15 to SUB20.
    markEntry(image, std::string("FILE05  TXT") + '\x20', '\0');  // the end mark
    markEntry(image, std::string("SUB04   TXT") + '\x20', '\0');

    test::ImageSource source(image);
    auto search = fat::standardFatSearch(source, {PartitionFileSystem::Fat16, 0, kSectors},
                                         silentObserver(), {});
    ASSERT_TRUE(search.ok()) << search.error().message;
    FolderTree& tree = search->tree;

    const auto root = folderListing(tree, tree.root(), PartitionFileSystem::Fat16, kNow);
    std::vector<std::string> expected{"MY CARD 01", "FILE01.TXT", "FILE02.TXT", "FILE03.TXT",
                                      "FILE04.TXT"};
    for (int n = 15; n <= 20; ++n) {
        expected.push_back(fmt::format("FILE{:02}.TXT", n));
    }
    EXPECT_EQ(fileNames(root), expected);
    const ListRow* dir16 = rowNamed(root, "DIR");
    ASSERT_NE(dir16, nullptr);
    const auto inDir = folderListing(tree, dir16->folder, PartitionFileSystem::Fat16, kNow);
    EXPECT_EQ(fileNames(inDir), (std::vector<std::string>{"SUB01.TXT", "SUB02.TXT", "SUB03.TXT"}));

    const FileSavePlan plan = planFileSave(tree, {{tree.root()}, {}, {}},
                                           PartitionFileSystem::Fat16, filesKeptInTree(tree));
    ASSERT_EQ(plan.items.size(), expected.size() - 1);
    for (const PlannedFile& item : plan.items) {
        EXPECT_NE(item.name, "MY CARD 01");
    }
}

}  // namespace
}  // namespace qvx
