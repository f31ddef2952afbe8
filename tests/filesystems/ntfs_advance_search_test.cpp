// The NTFS Advance Search on volumes whose boot sectors are gone or whose first MiB was
// overwritten: the file system is identified from what is left and lists the same folders.
#include "filesystems/ntfs/ntfs_advance_search.h"

#include <gtest/gtest.h>

#include "filesystems/ntfs/ntfs_texts.h"
#include "fixtures/run_program.h"
#include "ntfs_test_volume.h"

namespace qvx::test {
namespace {

// 1 << 20 fits in an int before the widening to 64 bits.
constexpr std::uint64_t kMiB = 1 << 20;

// Two folders with enough files for an index block each, and a letter in a small folder.
class DamagedVolumes : public ::testing::Test {
  protected:
    // Both checks must pass: mkntfs makes the volume, and the writer fills it.
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkntfs");
        QVX_SKIP_UNLESS_NTFS_WRITER();
    }

    // A volume of `bytes` made with mkntfs `options`, filled.
    std::unique_ptr<NtfsTestVolume> filledVolume(std::uint64_t bytes,
                                                 const std::vector<std::string>& options = {}) {
        auto volume = std::make_unique<NtfsTestVolume>(bytes, options);
        EXPECT_TRUE(volume->ready());
        EXPECT_TRUE(fill(*volume));
        return volume;
    }

    ::testing::AssertionResult fill(NtfsTestVolume& volume) {
        std::vector<std::string> lines = {line({"mkdir", "/Photos"}), line({"mkdir", "/Music"}),
                                          line({"mkdir", "/Docs"})};
        // Forty files per folder are enough to give each folder an index block.
        for (int i = 0; i < 40; ++i) {
            lines.push_back(line({"create", "/Photos/holiday picture " + std::to_string(i)}));
            lines.push_back(
                line({"create", "/Music/a song with a long name " + std::to_string(i)}));
        }
        lines.push_back(line({"write", "/Docs/letter.bin", volume.host("letter", letter)}));
        return volume.write(lines);
    }

    // The folders of file system 1 and the letter's bytes.
    void expectTheSameFolders(SectorSource& source, const ntfs::NtfsAdvanceSearch& search) {
        const FileSystemSearch tree = ntfs::advanceNtfsTree(search, 1, silentObserver());
        for (const char* folder : {"Photos", "Music"}) {
            const NodeId node = tree.tree.find({folder});
            ASSERT_NE(node, kNoNode) << folder;
            // Each of the two folders must list exactly its 40 files.
            EXPECT_EQ(tree.tree.node(node).files.size(), 40u) << folder;
        }
        const auto files = filesByPath(tree.tree);
        const auto it = files.find("/Docs/letter.bin");
        ASSERT_NE(it, files.end());
        // Reads the file through the inferred volume's parameters, so a wrong layout would change
        // the bytes.
        EXPECT_EQ(readFound(source, tree.active.volume, *it->second), letter);
    }

    // 20,000 bytes of noise made from seed 31.
    const FileBytes letter = noiseBytes(20'000, 31);
};

TEST_F(DamagedVolumes, AnIntactVolumeIsOneFileSystemFromItsBootSector) {
    const auto made = filledVolume(32 * kMiB);
    const NtfsTestVolume& volume = *made;
    ImageSource source(volume.image());
    const auto search =
        ntfs::advanceNtfsSearch(source, 0, source.sectorCount(), silentObserver(), {});
    ASSERT_TRUE(search.ok()) << search.error().message;
    // The boot sector and its copy describe the same volume.
    EXPECT_EQ(search->scan.bootSectors.size(), 2u);
    ASSERT_EQ(search->fileSystems.size(), 1u);
    EXPECT_EQ(search->fileSystems[0].bootSector, 0u);
    expectTheSameFolders(source, *search);
}

TEST_F(DamagedVolumes, WithoutBootSectorsTheFoldersTellTheLayout) {
    const auto made = filledVolume(32 * kMiB);
    const NtfsTestVolume& volume = *made;
    const std::uint64_t sectors = std::filesystem::file_size(volume.image()) / 512;
    // Zeroing both the first and the last sector removes the boot sector and its copy at the
    // volume's end.
    zeroSector(volume.image(), 0);
    zeroSector(volume.image(), sectors - 1);
    ImageSource source(volume.image());
    const auto search = ntfs::advanceNtfsSearch(source, 0, sectors, silentObserver(), {});
    ASSERT_TRUE(search.ok()) << search.error().message;
    EXPECT_TRUE(search->scan.bootSectors.empty());
    ASSERT_GE(search->fileSystems.size(), 1u);
    const ntfs::IdentifiedNtfs& inferred = search->fileSystems[0];
    EXPECT_EQ(inferred.bootSector, 0u);
    EXPECT_EQ(inferred.volume.firstSector, 0u);
    // Eight 512-byte sectors per cluster, 4 KiB, match what mkntfs used for this 32 MiB volume.
    EXPECT_EQ(inferred.volume.sectorsPerCluster, 8u);
    EXPECT_GE(inferred.folders, 3u);  // the root, Photos and Music have index blocks
    expectTheSameFolders(source, *search);
}

TEST_F(DamagedVolumes, WithTheFirstMibOverwrittenTheCopyOfTheBootSectorLeads) {
    // 2 MiB clusters put the MFT at 8 MiB, past the overwritten start.
    const auto made = filledVolume(1024 * kMiB, {"-c", "2097152"});
    const NtfsTestVolume& volume = *made;
    // A whole MiB of nonzero fill destroys the first boot sector and everything before the MFT.
    const std::vector<std::uint8_t> overwrite(kMiB, 0xE5);
    writeAt(volume.image(), 0, std::as_bytes(std::span(overwrite)));
    ImageSource source(volume.image());
    const auto search =
        ntfs::advanceNtfsSearch(source, 0, source.sectorCount(), silentObserver(), {});
    ASSERT_TRUE(search.ok()) << search.error().message;
    ASSERT_EQ(search->fileSystems.size(), 1u);
    // Only the copy in the volume's last sector is left to identify the file system.
    EXPECT_EQ(search->fileSystems[0].bootSector, source.sectorCount() - 1);
    EXPECT_EQ(search->fileSystems[0].volume.firstSector, 0u);
    expectTheSameFolders(source, *search);
}

// Builds a scan record with one Win32 name. A missing number sets numbered to false with
// recordNumber 0.
ntfs::FoundRecord record(std::optional<std::uint64_t> number, bool folder, std::string name,
                         std::uint64_t parent, std::uint64_t created) {
    ntfs::FoundRecord found;
    found.numbered = number.has_value();
    found.file.recordNumber = number.value_or(0);
    found.file.directory = folder;
    ntfs::FileName fileName;
    fileName.name = std::move(name);
    fileName.parentReference = parent;
    fileName.created = created;
    fileName.nameSpace = ntfs::NameSpace::Win32;
    found.file.names.push_back(fileName);
    return found;
}

TEST(NtfsAdvanceSearch, RecordsWithoutTheirNumberTakeItFromIndexEntriesOrNeighbours) {
    ntfs::RawNtfsScan scan;
    // "a" has number 40, and "b" and "c" have none, so they follow it as 41 and 42. "Photos"
    // matches the index entry's name, parent and creation time, so it takes 90. "photos" then
    // follows as 91.
    scan.records = {record(40, false, "a", 5, 1), record(std::nullopt, false, "b", 5, 1),
                    record(std::nullopt, false, "c", 5, 1),
                    record(std::nullopt, true, "Photos", 5, 777),
                    record(std::nullopt, true, "photos", 5, 777)};
    ntfs::IndexEntry entry;
    // The file reference carries record number 90 in its low 48 bits and 3 in its top 16.
    entry.reference = 90 | (std::uint64_t{3} << 48);
    entry.name.name = "Photos";
    entry.name.parentReference = 5 | (std::uint64_t{5} << 48);
    entry.name.created = 777;
    entry.name.attributes = 0x10000000;
    scan.indexBlocks.push_back({1000, 5, 0, {entry}, 0});
    ntfs::assignRecordNumbers(scan, silentObserver());
    std::vector<std::uint64_t> numbers;
    for (const auto& r : scan.records) {
        numbers.push_back(r.file.recordNumber);
    }
    // "photos" differs in case only, so it is not the index entry's folder: it follows 90.
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{40, 41, 42, 90, 91}));
}

TEST(NtfsAdvanceSearch, NothingToGoByIsSaidSo) {
    TempDir dir;
    // A blank 4 MiB image has no boot sector, record or index block to identify NTFS from.
    const auto image = makeImage(dir / "blank.img", 4 * kMiB);
    ImageSource source(image);
    const auto search =
        ntfs::advanceNtfsSearch(source, 0, source.sectorCount(), silentObserver(), {});
    ASSERT_FALSE(search.ok());
    EXPECT_EQ(search.error().message, ntfs::kNoFileSystem);
}

}  // namespace
}  // namespace qvx::test
