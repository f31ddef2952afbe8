// The search sequences that `qvx files`, `qvx recover` and the wizard all run: the Standard
// Search of the chosen file system, and the Advance Search's scan, then the reading of an
// identified file system, whose tree counts the scan's unreadable sectors once, and which
// refuses a number that was not identified; the scan names its counter.
#include <gtest/gtest.h>

#include "core/memory_sector_source.h"
#include "fat_tool_volume.h"
#include "filesystems/advance_search.h"
#include "filesystems/standard_search.h"
#include "fixtures/disk_image.h"
#include "fixtures/faulty_source.h"
#include "fixtures/ntfs_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// The caption of the scan's counter, as the wizard shows it beside the count.
class CaptionObserver final : public EngineObserver {
  public:
    void onText(TextField field, std::string_view text) override {
        if (field == TextField::SearchModeLabel && caption.empty()) {
            caption = text;
        }
    }
    void onProgress(int, std::string_view) override {}
    std::string caption;
};

// Two unreadable sectors far apart in the volume's unused middle: two runs, two sectors.
void expectTheSequences(const std::filesystem::path& image, PartitionFileSystem fileSystem,
                        std::string_view counterCaption) {
    test::ImageSource disk(image);
    const std::uint64_t sectors = disk.sectorCount();
    test::FaultySource source(disk);
    source.unreadable(sectors / 2).unreadable(sectors / 2 + 100);
    const VolumeRange range{fileSystem, 0, sectors};

    const auto standard = standardSearch(source, range, silentObserver(), {});
    ASSERT_TRUE(standard.ok()) << standard.error().message;
    EXPECT_EQ(standard->active.volume.fileSystem, fileSystem);

    CaptionObserver observer;
    const auto found = advanceSearch(source, range, observer, {});
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(observer.caption, counterCaption);
    ASSERT_EQ(found->rows.size(), 1u);
    EXPECT_EQ(found->searched, fileSystem);
    EXPECT_EQ(found->outcome.unreadable.count(), 2u);

    const auto tree = searchIdentifiedFileSystem(source, *found, 1, silentObserver(), {});
    ASSERT_TRUE(tree.ok()) << tree.error().message;
    EXPECT_EQ(tree->active.identifiedNumber, 1);
    EXPECT_EQ(tree->outcome.unreadable.count(), 2u);
    EXPECT_EQ(tree->outcome.unreadable.runs().size(), 2u);

    for (const int number : {0, 2, -1}) {
        const auto none = searchIdentifiedFileSystem(source, *found, number, silentObserver(), {});
        ASSERT_FALSE(none.ok()) << number;
        EXPECT_EQ(none.error().message, "there is no identified file system " +
                                            std::to_string(number) + " (1 were identified)");
    }
}

TEST(SearchSequences, Fat32) {
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    QVX_SKIP_UNLESS_TOOL("mcopy")
    test::TempDir dir;
    test::FatToolVolume card(dir, 80'000, 0, {"-F", "32", "-s", "1"});
    ASSERT_TRUE(card.ready());
    ASSERT_TRUE(card.mkdir("::/DCIM"));
    expectTheSequences(card.image(), PartitionFileSystem::Fat32, "Directories Found\t\t:");
}

TEST(SearchSequences, Ntfs) {
    QVX_SKIP_UNLESS_TOOL("mkntfs")
    test::NtfsTestVolume volume(32 * kMiB);
    ASSERT_TRUE(volume.ready());
    expectTheSequences(volume.image(), PartitionFileSystem::Ntfs, "MFT Found\t\t\t:");
}

TEST(SearchSequences, NothingIdentifiedIsSaidSo) {
    MemorySectorSource zeros(std::vector<std::byte>(4096 * kSectorSize));
    for (const auto fileSystem :
         {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32, PartitionFileSystem::Ntfs}) {
        const auto found = advanceSearch(zeros, {fileSystem, 0, 4096}, silentObserver(), {});
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error().message, fat::kNoFileSystemIdentified);
    }
}

}  // namespace
}  // namespace qvx
