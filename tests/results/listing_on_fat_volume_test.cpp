// The file list's rows and a save plan over what the FAT Standard Search finds on a volume that
// mkfs.fat formatted and mtools filled, with one folder's entry then marked deleted by hand.
#include <cstdlib>
#include <fstream>
#include <iterator>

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

// Marks the folder entry with this 11-byte short name deleted, as deleting it would (its
// clusters and everything in them stay as they were).
void deleteFolderEntry(const std::filesystem::path& image, const std::string& shortName) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto at = bytes.find(shortName + '\x10');
    ASSERT_NE(at, std::string::npos) << shortName;
    ASSERT_EQ(at % 32, 0u);
    file.seekp(static_cast<std::streamoff>(at));
    file.put(static_cast<char>(0xE5));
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

}  // namespace
}  // namespace qvx
