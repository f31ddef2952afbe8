// The Standard Search on volumes made by mkntfs and filled by libntfs-3g: every kind of data
// NTFS stores, deleted files and folders, reused records, large records and large clusters.
#include <gtest/gtest.h>

#include "filesystems/ntfs/file_name.h"
#include "fixtures/run_program.h"
#include "ntfs_test_volume.h"

namespace qvx::test {
namespace {

constexpr std::uint64_t kMiB = 1 << 20;

// Seconds times 10,000,000 plus the tick count of the 1970 epoch: 1600000000 becomes
// 132444736000000000.
std::uint64_t ntfsTime(std::int64_t unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds) * 10'000'000ull + 116444736000000000ull;
}

// Two files written in turns of `piece` bytes, so each is fragmented around the other.
std::vector<std::string> interleaved(const std::string& pathA, const std::string& hostA,
                                     const std::string& pathB, const std::string& hostB,
                                     std::size_t size, std::size_t piece) {
    // Both files are created before any piece is written, and each offset then writes A's piece
    // and then B's. For 64 KiB in 8192-byte pieces that is eight rounds, 16 piece lines after the
    // two creates.
    std::vector<std::string> lines = {line({"create", pathA}), line({"create", pathB})};
    for (std::size_t at = 0; at < size; at += piece) {
        for (const auto& [path, host] : {std::pair(pathA, hostA), std::pair(pathB, hostB)}) {
            lines.push_back(line({"piece", path, host, std::to_string(at), std::to_string(piece)}));
        }
    }
    return lines;
}

// One file the search must find: its path in the tree, its full contents, and whether it must
// carry the deleted mark.
struct Expected {
    std::string path;
    FileBytes bytes;
    bool deleted = false;
};

// A volume holding each kind of data, with a deleted folder and deleted files in it.
class EveryKindOfData : public ::testing::Test {
  protected:
    // Skips when mkntfs or the NTFS writer is missing. Each add stores the contents as a host file
    // and records what the search should return. The script then builds the volume, and the whole
    // image is searched once for the test body to inspect.
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkntfs");
        QVX_SKIP_UNLESS_NTFS_WRITER();
        ASSERT_TRUE(volume.ready());
        add("/Docs/small.txt", textBytes(40));
        add("/Docs/small.txt:Zone.Identifier", textBytes(26));
        add("/Docs/big.bin", noiseBytes(300'000, 1));
        add("/Docs/Grüße 日本.txt", textBytes(3000));
        add("/Docs/frag1.bin", noiseBytes(64 * 1024, 2));
        add("/Docs/frag2.bin", noiseBytes(64 * 1024, 3));
        // 3,005,000 bytes with the same 5000 noise bytes at both ends and zeros between. Only the
        // two ends are written later, and the runs test expects a sparse run for the gap.
        FileBytes sparse(3'005'000, 0);
        const FileBytes head = noiseBytes(5000, 4);
        std::copy(head.begin(), head.end(), sparse.begin());
        std::copy(head.begin(), head.end(), sparse.end() - 5000);
        add("/sparse.bin", sparse);
        add("/Comp/text.txt", textBytes(200'000));
        add("/Comp/noise.bin", noiseBytes(50'000, 5));
        FileBytes mixed = textBytes(150'000);
        // Zeroes the 64 KiB from 65536 to 131071 in otherwise compressible text.
        std::fill(mixed.begin() + 65536, mixed.begin() + 2 * 65536, 0);  // a unit of zeros
        add("/Comp/mixed.txt", mixed);
        // These three are marked deleted; their delete lines come at the end of the script.
        add("/Docs/gone.txt", textBytes(5000), true);
        add("/Trash/old.bin", noiseBytes(100'000, 6), true);
        add("/Trash/frag.bin", noiseBytes(40'000, 7), true);
        add("/Docs/kept.bin", noiseBytes(40'000, 8));

        // The two pairs written in turns come first, while they compete for the same clusters.
        std::vector<std::string> lines = {line({"mkdir", "/Docs"}), line({"mkdir", "/Trash"}),
                                          line({"compdir", "/Comp"}),
                                          line({"create", "/sparse.bin"})};
        for (const auto& l :
             interleaved("/Docs/frag1.bin", hostOf("/Docs/frag1.bin"), "/Docs/frag2.bin",
                         hostOf("/Docs/frag2.bin"), 64 * 1024, 8192)) {
            lines.push_back(l);
        }
        // kept.bin is interleaved with frag.bin, which is deleted later, so a live file's clusters
        // are woven through a deleted one's.
        for (const auto& l :
             interleaved("/Trash/frag.bin", hostOf("/Trash/frag.bin"), "/Docs/kept.bin",
                         hostOf("/Docs/kept.bin"), 40'000, 4000)) {
            lines.push_back(l);
        }
        for (const char* path :
             {"/Docs/small.txt", "/Docs/big.bin", "/Docs/Grüße 日本.txt", "/Comp/text.txt",
              "/Comp/noise.bin", "/Comp/mixed.txt", "/Docs/gone.txt", "/Trash/old.bin"}) {
            if (std::string(path).rfind("/Comp/", 0) == 0) {
                lines.push_back(line({"create", path}));
            }
            lines.push_back(line({"write", path, hostOf(path)}));
        }
        // The named stream is added after small.txt's data and is expected under the path with
        // ":Zone.Identifier".
        lines.push_back(line({"stream", "/Docs/small.txt", "Zone.Identifier",
                              hostOf("/Docs/small.txt:Zone.Identifier")}));
        // Only offsets 0 and 3,000,000 are written, 5000 bytes each, covering the two ends of the
        // 3,005,000-byte file.
        lines.push_back(line({"piece", "/sparse.bin", hostOf("/sparse.bin"), "0", "5000"}));
        lines.push_back(line({"piece", "/sparse.bin", hostOf("/sparse.bin"), "3000000", "5000"}));
        // The listing test compares this time against ntfsTime(1600000000).
        lines.push_back(line({"time", "/Docs/small.txt", "1600000000"}));
        // /Trash is deleted last, after the files inside it.
        for (const char* path : {"/Docs/gone.txt", "/Trash/old.bin", "/Trash/frag.bin", "/Trash"}) {
            lines.push_back(line({"delete", path}));
        }
        ASSERT_TRUE(volume.write(lines));
        source = std::make_unique<ImageSource>(volume.image());
        ASSERT_TRUE(searchVolume(*source, 0, source->sectorCount(), searched));
    }

    void add(const std::string& path, FileBytes bytes, bool deleted = false) {
        // The host name is the map's size before this insertion, so each file gets its own: "0",
        // "1" and so on. host has to run before the contents are moved into expected.
        hosts[path] = volume.host(std::to_string(hosts.size()), bytes);
        expected.push_back({path, std::move(bytes), deleted});
    }
    // map::at throws std::out_of_range for a path never added, instead of yielding an empty host
    // name.
    std::string hostOf(const std::string& path) { return hosts.at(path); }

    NtfsTestVolume volume{32 * kMiB};
    std::map<std::string, std::string> hosts;
    std::vector<Expected> expected;
    std::unique_ptr<ImageSource> source;
    SearchedVolume searched;
};

// Every expected path, the named stream included, must be found with its exact size and the right
// deleted mark.
TEST_F(EveryKindOfData, EveryFileIsListedWithItsSizeAndDeletedMark) {
    const auto files = filesByPath(searched.tree);
    for (const Expected& e : expected) {
        const auto it = files.find(e.path);
        ASSERT_NE(it, files.end()) << e.path;
        EXPECT_EQ(it->second->size, e.bytes.size()) << e.path;
        EXPECT_EQ(it->second->deleted, e.deleted) << e.path;
    }
    EXPECT_EQ(files.at("/Docs/small.txt")->date, ntfsTime(1600000000));
    // $MFT must be found as record 0 of itself.
    EXPECT_TRUE(files.at("/$MFT")->self == 0);
    const NodeId trash = searched.tree.find({"Trash"});
    ASSERT_NE(trash, kNoNode);
    // The folder deleted after its contents must itself be marked deleted.
    EXPECT_TRUE(searched.tree.node(trash).folder.deleted);
    EXPECT_EQ(searched.volume.ntfs.mftRecordBytes, 1024u);
}

TEST_F(EveryKindOfData, EveryFileComesBackByteForByte) {
    const auto files = filesByPath(searched.tree);
    for (const Expected& e : expected) {
        const auto it = files.find(e.path);
        ASSERT_NE(it, files.end()) << e.path;
        // Reading through the found entries must give every file's exact bytes, including the
        // deleted, sparse, compressed and fragmented ones.
        EXPECT_EQ(readFound(*source, searched.volume, *it->second), e.bytes) << e.path;
    }
}

TEST_F(EveryKindOfData, TheDataIsWhereItsRunsSay) {
    const auto files = filesByPath(searched.tree);
    const auto runsOf = [&](const std::string& path) {
        return std::get<NtfsRunsData>(files.at(path)->data);
    };
    // The 40-byte small.txt must stay resident in its record rather than in runs.
    EXPECT_TRUE(std::holds_alternative<NtfsResidentData>(files.at("/Docs/small.txt")->data));
    EXPECT_GE(runsOf("/Docs/frag1.bin").runs.size(), 2u);
    EXPECT_GE(runsOf("/Trash/frag.bin").runs.size(), 2u);
    const auto sparse = runsOf("/sparse.bin").runs;
    EXPECT_TRUE(std::any_of(sparse.begin(), sparse.end(), [](auto& r) { return r.sparse; }));
    // Files in the compressed folder must report a compression unit of 16 clusters.
    EXPECT_EQ(runsOf("/Comp/text.txt").compressionUnitClusters, 16u);
}

// When /Old is deleted, /New reuses its record. Letters' parent reference then points at /New's
// record, so the search must place Letters under QVX_Miscellaneous, and the file inside must still
// read back whole.
TEST(NtfsStandardSearch, AFolderWhoseRecordWasReusedGoesUnderTheCatchAllFolder) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    NtfsTestVolume volume(32 * kMiB);
    ASSERT_TRUE(volume.ready());
    const FileBytes letter = noiseBytes(20'000, 9);
    const std::string host = volume.host("letter", letter);
    // /Old is the first record made; once it is deleted, the next session's first folder
    // takes its record over.
    ASSERT_TRUE(volume.write({line({"mkdir", "/Old"}), line({"mkdir", "/Old/Letters"}),
                              line({"write", "/Old/Letters/letter.bin", host}),
                              line({"delete", "/Old/Letters/letter.bin"}),
                              line({"delete", "/Old/Letters"}), line({"delete", "/Old"})}));
    ASSERT_TRUE(volume.write({line({"mkdir", "/New"})}));
    ImageSource source(volume.image());
    SearchedVolume searched;
    ASSERT_TRUE(searchVolume(source, 0, source.sectorCount(), searched));
    const NodeId reused = searched.tree.find({"New"});
    ASSERT_NE(reused, kNoNode);
    // /New must not inherit the children the reused record once had.
    EXPECT_TRUE(searched.tree.node(reused).children.empty());
    const NodeId lost = searched.tree.find({"QVX_Miscellaneous", "Letters"});
    ASSERT_NE(lost, kNoNode);
    EXPECT_TRUE(searched.tree.node(lost).folder.deleted);
    const auto files = filesByPath(searched.tree);
    const auto it = files.find("/QVX_Miscellaneous/Letters/letter.bin");
    ASSERT_NE(it, files.end());
    EXPECT_EQ(readFound(source, searched.volume, *it->second), letter);
}

TEST(NtfsStandardSearch, AFileWhoseRunsFillExtensionRecordsComesBackWhole) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    NtfsTestVolume volume(32 * kMiB);
    ASSERT_TRUE(volume.ready());
    // 400 fragments need more mapping pairs than one record holds: the data attribute moves
    // to extension records that the file's attribute list names.
    constexpr std::size_t kPiece = 4096;
    // Two 1,638,400-byte files written in 400 alternating 4096-byte pieces each, so each should
    // end up with hundreds of runs.
    const FileBytes spread = noiseBytes(400 * kPiece, 41);
    const FileBytes other = noiseBytes(400 * kPiece, 42);
    ASSERT_TRUE(volume.write(interleaved("/spread.bin", volume.host("spread", spread), "/other.bin",
                                         volume.host("other", other), spread.size(), kPiece)));
    ImageSource source(volume.image());
    SearchedVolume searched;
    ASSERT_TRUE(searchVolume(source, 0, source.sectorCount(), searched));
    const auto files = filesByPath(searched.tree);
    for (const auto& [path, bytes] :
         {std::pair<std::string, const FileBytes&>("/spread.bin", spread), {"/other.bin", other}}) {
        const auto it = files.find(path);
        ASSERT_NE(it, files.end()) << path;
        // At least 300 runs must come back, which takes the mapping pairs in the extension records
        // as well as those in the base record.
        EXPECT_GE(std::get<NtfsRunsData>(it->second->data).runs.size(), 300u) << path;
        EXPECT_EQ(readFound(source, searched.volume, *it->second), bytes) << path;
    }
}

// One volume layout: its size, its creation options, and the MFT record size and sectors per
// cluster the search must report.
struct LayoutCase {
    std::string name;
    std::uint64_t bytes;
    std::vector<std::string> options;
    std::uint32_t recordBytes;
    std::uint32_t sectorsPerCluster;
};

class NtfsLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(NtfsLayouts, FilesComeBackWhateverTheRecordAndClusterSize) {
    QVX_SKIP_UNLESS_TOOL("mkntfs");
    QVX_SKIP_UNLESS_NTFS_WRITER();
    const LayoutCase& c = GetParam();
    NtfsTestVolume volume(c.bytes, c.options);
    ASSERT_TRUE(volume.ready());
    // 3 MiB + 123 bytes, so the last cluster is only partly filled under every layout here.
    const FileBytes big = noiseBytes(3 * kMiB + 123, 10);
    const FileBytes small = textBytes(100);
    const FileBytes deleted = noiseBytes(70'000, 11);
    ASSERT_TRUE(
        volume.write({line({"mkdir", "/A"}), line({"write", "/A/big.bin", volume.host("big", big)}),
                      line({"write", "/A/small.txt", volume.host("small", small)}),
                      line({"write", "/A/deleted.bin", volume.host("deleted", deleted)}),
                      line({"delete", "/A/deleted.bin"})}));
    ImageSource source(volume.image());
    SearchedVolume searched;
    ASSERT_TRUE(searchVolume(source, 0, source.sectorCount(), searched));
    EXPECT_EQ(searched.volume.ntfs.mftRecordBytes, c.recordBytes);
    EXPECT_EQ(searched.volume.sectorsPerCluster, c.sectorsPerCluster);
    const auto files = filesByPath(searched.tree);
    for (const auto& [path, bytes] : {std::pair<std::string, FileBytes>("/A/big.bin", big),
                                      {"/A/small.txt", small},
                                      {"/A/deleted.bin", deleted}}) {
        const auto it = files.find(path);
        ASSERT_NE(it, files.end()) << path;
        // Only deleted.bin may carry the deleted mark.
        EXPECT_EQ(it->second->deleted, path == "/A/deleted.bin") << path;
        EXPECT_EQ(readFound(source, searched.volume, *it->second), bytes) << path;
    }
}

// Each instance is named after its case. The expected sectors per cluster match 512-byte sectors:
// 2097152 / 512 = 4096, and a 512-byte cluster is one sector.
INSTANTIATE_TEST_SUITE_P(
    Volumes, NtfsLayouts,
    ::testing::Values(LayoutCase{"records_of_4096_bytes", 64 * kMiB, {"-s", "4096"}, 4096, 8},
                      LayoutCase{"clusters_of_2_MiB", 1024 * kMiB, {"-c", "2097152"}, 1024, 4096},
                      LayoutCase{"clusters_of_512_bytes", 32 * kMiB, {"-c", "512"}, 1024, 1}),
    [](const auto& layout) { return layout.param.name; });

}  // namespace
}  // namespace qvx::test
