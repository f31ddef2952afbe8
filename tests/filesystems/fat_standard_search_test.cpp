// The Standard Search on FAT volumes made by mkfs.fat and filled by mtools.
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fat_tool_volume.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

using test::allFiles;
using test::allFolderPaths;
using test::FatToolVolume;
using test::fileBytes;
using ::testing::IsSupersetOf;
using ::testing::UnorderedElementsAre;

// Skips the test unless both mkfs.fat and mcopy are found. mcopy stands in for the mtools package,
// which also supplies the mmd, mdel and mdeltree commands used here.
#define SKIP_UNLESS_FAT_TOOLS()      \
    QVX_SKIP_UNLESS_TOOL("mkfs.fat") \
    QVX_SKIP_UNLESS_TOOL("mcopy")

// Flattens the tree into a path-to-entry map. emplace keeps the first entry for a path, so a
// second file listed under the same path is dropped.
std::map<std::string, FoundEntry> byPath(const FolderTree& tree) {
    std::map<std::string, FoundEntry> files;
    for (auto& file : allFiles(tree)) {
        files.emplace(file.path, file.entry);
    }
    return files;
}

// Gives each test file deterministic content. Byte i is seed + i % 23 + (i / 4093) % 3, so
// pattern(3, 'a') is "abc". Since 23 does not divide 512, neighbouring sectors start at different
// points of the cycle, and a cluster read from the wrong place shows up as a mismatch.
std::string pattern(std::size_t size, char seed) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) {
        text[i] =
            static_cast<char>(seed + static_cast<char>(i % 23) + static_cast<char>(i / 4093 % 3));
    }
    return text;
}

// Formats a 300,000-sector FAT16 volume with 64-sector clusters and the label MYCARD, fills it,
// then deletes two root files and the whole Docs folder. The search must list live and deleted
// rows side by side.
TEST(FatStandardSearch, Fat16WithBigClustersFoldersDeletionsAndNames) {
    SKIP_UNLESS_FAT_TOOLS()
    test::TempDir dir;
    // Offset 0 puts the volume at the image's first sector. The options set the FAT type, the
    // sectors per cluster and the label.
    FatToolVolume volume(dir, 300'000, 0, {"-F", "16", "-s", "64", "-n", "MYCARD"});
    ASSERT_TRUE(volume.ready());
    const std::string photo = pattern(70'000, 'a');  // three 32 KiB clusters
    const std::string letter = pattern(5'000, 'k');
    ASSERT_TRUE(volume.mkdir("::/Photos"));
    ASSERT_TRUE(volume.mkdir("::/Photos/Sommer"));
    ASSERT_TRUE(volume.mkdir("::/Docs"));
    ASSERT_TRUE(volume.put("::/Photos/Urlaub-M\xC3\xA4xi.jpg", photo));
    ASSERT_TRUE(volume.put("::/Photos/Sommer/\xE5\x86\x99\xE7\x9C\x9F.png", letter));
    ASSERT_TRUE(volume.put("::/Docs/Brief an Oma.txt", letter));
    ASSERT_TRUE(volume.put("::/empty.txt", ""));
    // This file reuses the photo's bytes, so the deleted clusters can only match if they are
    // gathered back correctly from free space.
    ASSERT_TRUE(volume.put("::/A deleted long name.txt", photo));
    ASSERT_TRUE(volume.put("::/GONE.TXT", letter));
    // Deleting a file keeps its directory rows but overwrites the first byte of the short name.
    // GONE.TXT has no long name to fall back on, so it comes back as _ONE.TXT.
    ASSERT_TRUE(volume.remove("::/A deleted long name.txt"));
    ASSERT_TRUE(volume.remove("::/GONE.TXT"));
    // Removes the Docs row from the root and Docs' own file row. The search must still place the
    // folder and its file, both marked deleted.
    ASSERT_TRUE(volume.removeTree("::/Docs"));

    const FileSystemSearch search =
        test::searchVolume(volume.image(), volume.range(PartitionFileSystem::Fat16));
    // BootSector means the parameters were read from the intact first sector. The next line checks
    // they match the -s 64 format.
    EXPECT_EQ(search.active.volume.origin, ParametersOrigin::BootSector);
    EXPECT_EQ(search.active.volume.sectorsPerCluster, 64u);
    // UnorderedElementsAre allows no extra folders. QVX_Miscellaneous is the catch-all folder the
    // search adds itself.
    EXPECT_THAT(allFolderPaths(search.tree),
                UnorderedElementsAre("/QVX_Miscellaneous", "/Photos", "/Photos/Sommer", "/Docs"));
    const NodeId docs = search.tree.find({"Docs"});
    ASSERT_NE(docs, kNoNode);
    EXPECT_TRUE(search.tree.node(docs).folder.deleted);
    EXPECT_FALSE(search.tree.node(search.tree.find({"Photos"})).folder.deleted);

    const auto files = byPath(search.tree);
    // The volume label is a row of the root (under its text, no file); deleted files keep their
    // long names, or get '_'.
    std::vector<std::string> paths;
    for (const auto& [path, entry] : files) {
        paths.push_back(path);
    }
    EXPECT_THAT(paths, UnorderedElementsAre("/Photos/Urlaub-M\xC3\xA4xi.jpg",
                                            "/Photos/Sommer/\xE5\x86\x99\xE7\x9C\x9F.png",
                                            "/Docs/Brief an Oma.txt", "/empty.txt",
                                            "/A deleted long name.txt", "/_ONE.TXT", "/MYCARD"));
    // The label's root row is listed as a file whose type is VolumeLabel.
    EXPECT_EQ(files.at("/MYCARD").type, EntryType::VolumeLabel);
    EXPECT_TRUE(files.at("/A deleted long name.txt").deleted);
    EXPECT_TRUE(files.at("/_ONE.TXT").deleted);
    EXPECT_TRUE(files.at("/Docs/Brief an Oma.txt").deleted);
    EXPECT_FALSE(files.at("/empty.txt").deleted);

    // Live files from their chains; deleted ones gathered over free clusters.
    EXPECT_EQ(fileBytes(volume.image(), search, files.at("/Photos/Urlaub-M\xC3\xA4xi.jpg")), photo);
    EXPECT_EQ(fileBytes(volume.image(), search, files.at("/empty.txt")), "");
    // gathered is set by planFileData when the data come from free clusters rather than a FAT
    // chain.
    bool gathered = false;
    EXPECT_EQ(fileBytes(volume.image(), search, files.at("/A deleted long name.txt"), &gathered),
              photo);
    EXPECT_TRUE(gathered);
    // The file's folder and its row are both deleted, yet its bytes still read back exactly.
    EXPECT_EQ(fileBytes(volume.image(), search, files.at("/Docs/Brief an Oma.txt")), letter);
    EXPECT_EQ(fileBytes(volume.image(), search, files.at("/_ONE.TXT")), letter);
}

// A FAT32 volume with a folder beyond cluster 65,535, searched whole, from the backup boot
// sector, and by inference once both boot sectors are gone.
class Fat32Volume : public ::testing::Test {
  protected:
    // The image holds 92,048 sectors, and the volume starts at sector 2048. One sector per cluster
    // makes cluster numbers track byte counts closely. The order matters: Early is created before
    // the filler, Late after it.
    void SetUp() override {
        SKIP_UNLESS_FAT_TOOLS()
        volume_.emplace(dir_, 2048 + 90'000, 2048, std::vector<std::string>{"-F", "32", "-s", "1"});
        ASSERT_TRUE(volume_->ready());
        ASSERT_TRUE(volume_->mkdir("::/Early"));
        ASSERT_TRUE(volume_->put("::/Early/first.txt", early_));
        // The filler takes 66,000 one-sector clusters, so folders made after it get first clusters
        // above 65,535. That needs the high 16 bits of the FAT32 first-cluster field.
        ASSERT_TRUE(volume_->put("::/filler.bin", std::string(66'000 * 512, 'f')));
        ASSERT_TRUE(volume_->mkdir("::/Late"));
        ASSERT_TRUE(volume_->mkdir("::/Late/Inner"));
        ASSERT_TRUE(volume_->put("::/Late/Inner/deep.bin", late_));
    }

    // Shared checks for every way the parameters are found. Other folders such as the catch-all
    // may also appear, hence IsSupersetOf. Late must really lie above 65,535, and both files must
    // read back byte for byte.
    void expectWholeTree(const FileSystemSearch& search) {
        EXPECT_THAT(allFolderPaths(search.tree), IsSupersetOf({"/Early", "/Late", "/Late/Inner"}));
        const NodeId late = search.tree.find({"Late"});
        ASSERT_NE(late, kNoNode);
        EXPECT_GT(search.tree.node(late).folder.self, 65'535u);
        const auto files = byPath(search.tree);
        ASSERT_EQ(files.count("/Late/Inner/deep.bin"), 1u);
        EXPECT_EQ(fileBytes(volume_->image(), search, files.at("/Late/Inner/deep.bin")), late_);
        EXPECT_EQ(fileBytes(volume_->image(), search, files.at("/Early/first.txt")), early_);
    }

    test::TempDir dir_;
    std::optional<FatToolVolume> volume_;
    const std::string early_ = pattern(1'500, 'e');
    const std::string late_ = pattern(20'000, 'L');
};

TEST_F(Fat32Volume, FolderBeyondCluster65535FromTheBootSector) {
    const FileSystemSearch search =
        test::searchVolume(volume_->image(), volume_->range(PartitionFileSystem::Fat32));
    EXPECT_EQ(search.active.volume.origin, ParametersOrigin::BootSector);
    expectWholeTree(search);
}

TEST_F(Fat32Volume, BackupBootSectorWhenSectorZeroIsWiped) {
    // Wipes the volume's first sector, the primary boot sector, so the search has to fall back to
    // the backup copy.
    test::zeroSector(volume_->image(), volume_->offset());
    const FileSystemSearch search =
        test::searchVolume(volume_->image(), volume_->range(PartitionFileSystem::Fat32));
    EXPECT_EQ(search.active.volume.origin, ParametersOrigin::BackupBootSector);
    expectWholeTree(search);
}

TEST_F(Fat32Volume, InferredWhenBothBootSectorsAreWiped) {
    test::zeroSector(volume_->image(), volume_->offset());
    // offset + 6 is where this volume keeps its backup boot sector. With both copies gone, the
    // parameters must be inferred.
    test::zeroSector(volume_->image(), volume_->offset() + 6);
    const FileSystemSearch search =
        test::searchVolume(volume_->image(), volume_->range(PartitionFileSystem::Fat32));
    EXPECT_EQ(search.active.volume.origin, ParametersOrigin::Inferred);
    // The inferred cluster size must match the -s 1 the volume was formatted with.
    EXPECT_EQ(search.active.volume.sectorsPerCluster, 1u);
    expectWholeTree(search);
}

TEST(FatStandardSearch, LoopingChainsAndSharedClustersEndCleanly) {
    SKIP_UNLESS_FAT_TOOLS()
    test::TempDir dir;
    // One-sector clusters make each 1,500-byte file take three clusters (1,500 / 512 rounds up to
    // 3).
    FatToolVolume volume(dir, 40'000, 0, {"-F", "16", "-s", "1"});
    ASSERT_TRUE(volume.ready());
    ASSERT_TRUE(volume.mkdir("::/D"));
    ASSERT_TRUE(volume.put("::/D/inner.txt", pattern(700, 'i')));
    ASSERT_TRUE(volume.put("::/a.bin", pattern(1'500, 'a')));
    ASSERT_TRUE(volume.put("::/b.bin", pattern(1'500, 'b')));
    const auto range = volume.range(PartitionFileSystem::Fat16);
    // This first search runs on the intact volume. It only provides the first clusters of D, a.bin
    // and b.bin, which the damage below targets.
    const FileSystemSearch before = test::searchVolume(volume.image(), range);
    const auto files = byPath(before.tree);
    const auto folder = before.tree.node(before.tree.find({"D"})).folder.self;
    const auto a = files.at("/a.bin").self;
    const auto b = files.at("/b.bin").self;
    // The folder's chain points at itself; a.bin's second cluster leads back to its first;
    // b.bin's chain runs into a.bin's clusters.
    const VolumeParameters& v = before.active.volume;
    // Writes a 16-bit little-endian entry at byte cluster * 2 of both FAT copies, so the damage is
    // seen whichever copy is read. For example, cluster 5 set to 0x0102 writes 02 01 at byte
    // firstFat * 512 + 10.
    auto setEntry = [&](std::uint64_t cluster, std::uint16_t value) {
        const std::array<std::byte, 2> bytes = {std::byte(value & 0xFF), std::byte(value >> 8)};
        for (const std::uint64_t fat : {v.fat.firstFat, v.fat.secondFat}) {
            test::writeAt(volume.image(), fat * kSectorSize + cluster * 2, bytes);
        }
    };
    // D's first cluster now points at itself, a one-cluster loop.
    setEntry(folder, static_cast<std::uint16_t>(folder));
    // Takes a + 1 as a.bin's second cluster, which holds only when mcopy placed its clusters one
    // after another. The chain then runs a, a + 1, a.
    setEntry(a + 1, static_cast<std::uint16_t>(a));
    // b.bin's first cluster now leads to a + 1, which in turn loops back to a.
    setEntry(b, static_cast<std::uint16_t>(a + 1));

    const FileSystemSearch after = test::searchVolume(volume.image(), range);
    const auto listed = byPath(after.tree);
    // Despite its looping chain, the folder is still read and its file is listed exactly once.
    ASSERT_EQ(listed.count("/D/inner.txt"), 1u);
    EXPECT_EQ(fileBytes(volume.image(), after, listed.at("/D/inner.txt")), pattern(700, 'i'));
    bool gathered = false;
    // The loop cuts a.bin's chain short, so its data are gathered instead. The size still matches
    // the 1,500 bytes recorded in its row.
    EXPECT_EQ(fileBytes(volume.image(), after, listed.at("/a.bin"), &gathered).size(), 1'500u);
    EXPECT_TRUE(gathered);
    // b.bin reads its own first cluster, then a.bin's: the FAT says so.
    const std::string shared = fileBytes(volume.image(), after, listed.at("/b.bin"));
    // Only the first sector is compared, since the FAT sends the rest of b.bin into a.bin's
    // clusters. The length still comes from b.bin's own row.
    EXPECT_EQ(shared.substr(0, 512), pattern(1'500, 'b').substr(0, 512));
    EXPECT_EQ(shared.size(), 1'500u);
}

// Stops the search once the directory scan has reported `count` folder rows.
class StopAtDirectories final : public EngineObserver {
  public:
    // Holds a reference to the stop source, so the caller's stop_source must outlive this
    // observer.
    StopAtDirectories(std::stop_source& stop, std::string count) : stop_(stop), count_(count) {}
    // Records every text in order. A stop is requested when the Directories Found counter reads
    // exactly count_. Passing "none" never matches a number, so that search runs to the end.
    void onText(TextField field, std::string_view text) override {
        texts.emplace_back(field, std::string(text));
        if (field == TextField::DirectoriesFound && text == count_) {
            stop_.request_stop();
        }
    }
    std::vector<std::pair<TextField, std::string>> texts;

  private:
    std::stop_source& stop_;
    std::string count_;
};

TEST(FatStandardSearch, StopKeepsTheFoldersFoundAndReportsTheCounter) {
    SKIP_UNLESS_FAT_TOOLS()
    test::TempDir dir;
    // No label is given here, so the root holds only the three folders.
    FatToolVolume volume(dir, 300'000, 0, {"-F", "16", "-s", "64"});
    ASSERT_TRUE(volume.ready());
    ASSERT_TRUE(volume.mkdir("::/One"));
    ASSERT_TRUE(volume.mkdir("::/Two"));
    ASSERT_TRUE(volume.mkdir("::/Three"));
    test::ImageSource source(volume.image());

    // This source is never asked to stop, so its token lets the first search complete.
    std::stop_source never;
    StopAtDirectories whole(never, "none");
    const auto complete = fat::standardFatSearch(source, volume.range(PartitionFileSystem::Fat16),
                                                 whole, never.get_token());
    ASSERT_TRUE(complete.ok());
    EXPECT_FALSE(complete->outcome.stopped);
    // The catch-all row and three folders: "Directories Found" ends at 4.
    EXPECT_EQ(std::count(whole.texts.begin(), whole.texts.end(),
                         std::pair{TextField::DirectoriesFound, std::string("4")}),
              1);
    // The status line is the first text reported, before any counter.
    EXPECT_EQ(whole.texts.front(),
              (std::pair{TextField::StatusLine, std::string("Validating Partition ...")}));

    std::stop_source stop;
    // Asks for the stop as soon as the counter reads "2", part-way through the folder scan.
    StopAtDirectories early(stop, "2");
    const auto stopped = fat::standardFatSearch(source, volume.range(PartitionFileSystem::Fat16),
                                                early, stop.get_token());
    ASSERT_TRUE(stopped.ok());
    EXPECT_TRUE(stopped->outcome.stopped);
    // The first chunk's folders are kept, named and placed.
    EXPECT_THAT(allFolderPaths(stopped->tree), IsSupersetOf({"/One", "/Two", "/Three"}));
}

TEST(FatStandardSearch, NothingToInferIsAnError) {
    test::TempDir dir;
    // A blank 4,096-sector image holds no FAT structures to read or infer parameters from.
    const auto image = test::makeImage(dir / "blank.img", 4096 * kSectorSize);
    test::ImageSource source(image);
    const auto search =
        fat::standardFatSearch(source, {PartitionFileSystem::Fat16, 0, 4096}, silentObserver(), {});
    ASSERT_FALSE(search.ok());
    EXPECT_EQ(search.error().message, "Unable to calculate partition parameters");
}

}  // namespace
}  // namespace qvx
