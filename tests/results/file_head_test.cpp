// Reading the head of a found file for a preview: only the head's sectors are read, however
// long the file, and a stop, resident data and data outside the volume each give a clear
// result.
#include "results/file_head.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <vector>

#include "core/memory_sector_source.h"

namespace qvx {
namespace {

// The file starts 10 × 8 = 80 sectors into a 2048-sector disk.
constexpr std::uint64_t kDiskSectors = 2048;
constexpr std::uint32_t kSectorsPerCluster = 8;
constexpr std::uint64_t kFileCluster = 10;
constexpr std::uint64_t kFileSize = 70'000;

// Counts the sectors asked for, so a test sees how much of the file was read.
class CountingSource final : public SectorSource {
  public:
    explicit CountingSource(std::vector<std::byte> bytes) : inner_(std::move(bytes)) {}
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        // Counted before forwarding, so sectors asked for are counted even if the inner read
        // fails.
        sectorsRead += count;
        return inner_.readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return inner_.sectorCount(); }
    // Sums the count of every call, so the same sector read twice counts twice.
    std::uint64_t sectorsRead = 0;

  private:
    MemorySectorSource inner_;
};

// Every byte tells its own offset (mod 251), so the bytes read show where they came from.
std::vector<std::byte> countingDisk() {
    std::vector<std::byte> disk(kDiskSectors * kSectorSize);
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // 251 is prime, so the pattern doesn't line up with sector boundaries, and a sector read
        // from the wrong place gives wrong bytes at the checked offsets.
        disk[i] = static_cast<std::byte>(i % 251);
    }
    return disk;
}

FileSystemSearch ntfsVolume() {
    FileSystemSearch search;
    VolumeParameters& volume = search.active.volume;
    volume.fileSystem = PartitionFileSystem::Ntfs;
    volume.endSector = kDiskSectors;
    volume.sectorsPerCluster = kSectorsPerCluster;
    // 2048 / 8 gives 256 clusters, so a run starting at cluster 2048 lies outside the volume.
    volume.clusterCount = kDiskSectors / kSectorsPerCluster;
    return search;
}

// A file of kFileSize bytes in one run from kFileCluster.
FoundEntry fileInOneRun(std::uint64_t firstCluster = kFileCluster) {
    FoundEntry file;
    file.name = "big.jpg";
    file.size = kFileSize;
    NtfsRunsData runs;
    runs.runs.push_back({firstCluster, 20, false});
    runs.size = kFileSize;
    runs.initializedSize = kFileSize;
    file.data = runs;
    return file;
}

std::byte diskByte(std::uint64_t offset) {
    return static_cast<std::byte>(offset % 251);
}

TEST(FileHead, ReadsOnlyTheSectorsOfItsHead) {
    struct Case {
        std::size_t limit;
        std::size_t bytes;
        bool cut;
        std::uint64_t sectors;
    };
    for (const Case c :
         {Case{4096, 4096, true, 8}, Case{1000, 1000, true, 2},
          Case{kFileSize, kFileSize, false, 137}, Case{1 << 20, kFileSize, false, 137}}) {
        SCOPED_TRACE(c.limit);
        CountingSource source(countingDisk());
        const auto head = readFileHead(source, ntfsVolume(), fileInOneRun(), c.limit);
        ASSERT_TRUE(head) << head.error().message;
        EXPECT_EQ(head->fileSize, kFileSize);
        EXPECT_EQ(head->cut, c.cut);
        EXPECT_FALSE(head->stopped);
        ASSERT_EQ(head->bytes.size(), c.bytes);
        const std::uint64_t fileStart = kFileCluster * kSectorsPerCluster * kSectorSize;
        // Every 997th byte is compared with the disk at the file's start, plus the last byte, to
        // check position without comparing every byte.
        for (std::size_t i = 0; i < head->bytes.size(); i += 997) {
            ASSERT_EQ(head->bytes[i], diskByte(fileStart + i)) << i;
        }
        EXPECT_EQ(head->bytes.back(), diskByte(fileStart + c.bytes - 1));
        // The count proves only the head's sectors were asked for, not the rest of the run.
        EXPECT_EQ(source.sectorsRead, c.sectors);
    }
}

TEST(FileHead, ResidentDataIsCutToTheLimit) {
    FoundEntry file;
    file.name = "tiny.png";
    NtfsResidentData resident;
    resident.bytes = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    file.size = resident.bytes.size();
    file.data = resident;
    CountingSource source(countingDisk());
    // Resident bytes are held in the entry, so a limit of 3 cuts the 4 bytes to 3 without reading
    // the disk.
    const auto head = readFileHead(source, ntfsVolume(), file, 3);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->bytes, (std::vector<std::byte>{std::byte{1}, std::byte{2}, std::byte{3}}));
    EXPECT_TRUE(head->cut);
    EXPECT_EQ(source.sectorsRead, 0u);
}

TEST(FileHead, AStopReadsNothingMoreAndSaysSo) {
    std::stop_source stop;
    stop.request_stop();
    CountingSource source(countingDisk());
    // A stop requested before the call gives a successful result marked stopped, with no bytes and
    // no sectors read, rather than an error.
    const auto head = readFileHead(source, ntfsVolume(), fileInOneRun(), 1 << 20, stop.get_token());
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->stopped);
    EXPECT_TRUE(head->bytes.empty());
    EXPECT_EQ(source.sectorsRead, 0u);
}

TEST(FileHead, DataOutsideTheVolumeIsAnError) {
    CountingSource source(countingDisk());
    // Cluster 2048 lies past the volume's 256 clusters, so the read fails with a message before
    // any sector is asked for.
    const auto head = readFileHead(source, ntfsVolume(), fileInOneRun(kDiskSectors), 4096);
    ASSERT_FALSE(head);
    EXPECT_FALSE(head.error().message.empty());
    EXPECT_EQ(source.sectorsRead, 0u);
}

}  // namespace
}  // namespace qvx
