// `qvx` on media that fail and on images that lie: sectors that cannot be read, a disk that
// stops answering, a source of which nothing can be read, a program copied without its
// tables, and a suite of generated corrupt images. Every command ends with a clear result:
// the status of the documented scheme, and on failure one "qvx: " line that says why.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/sector_source.h"
#include "failing_reads_env.h"
#include "fixtures/disk_image.h"
#include "fixtures/mbr_writer.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "fixtures/unix_socket.h"
#include "sample_card.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

// Exit statuses a command may end with. expectClearEnd accepts these three and no other, and only
// kFailure must close with a "qvx: " line.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUnreadableSectors = 3;

// Returns the last non-empty line without its newline, skipping any run of trailing newlines;
// empty text, or text made only of newlines, gives an empty string. Example: for "warn\nqvx:
// gone\n\n", end lands on the final 'e' at index 13, rfind finds the newline at index 4, and the
// substring from 5 of length 9 is "qvx: gone". With no newline before end, everything up to end is
// returned.
std::string lastLine(const std::string& text) {
    const auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) {
        return {};
    }
    const auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Builds the message attached to each expectation: every argument followed by a space, the exit
// code, and at most the first 2000 characters of stdout and of stderr, so a long output does not
// flood the test log.
std::string describe(const std::vector<std::string>& arguments, const ProgramRun& run) {
    std::string text;
    for (const auto& argument : arguments) {
        text += argument + " ";
    }
    return text + "\nexit " + std::to_string(run.exitCode) + "\nstdout:\n" +
           run.out.substr(0, 2000) + "\nstderr:\n" + run.err.substr(0, 2000);
}

// A clear end: one of the statuses of a finished or failed command (never a crash, a
// sanitizer report or an unexpected exception), and a failure says why on its last line.
void expectClearEnd(const std::vector<std::string>& arguments, const ProgramRun& run) {
    // Built once and streamed into every expectation below, so any failure shows the whole command
    // and what it printed.
    const std::string what = describe(arguments, run);
    EXPECT_TRUE(run.exitCode == kSuccess || run.exitCode == kFailure ||
                run.exitCode == kUnreadableSectors)
        << what;
    // Any of these texts on stderr counts as an unclear end even when the exit status is one of
    // the allowed three.
    EXPECT_EQ(run.err.find("unexpected failure"), std::string::npos) << what;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << what;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << what;
    // Only a failure must explain itself: rfind starting at position 0 can match only at index 0,
    // so this checks that the last stderr line begins with "qvx: ". Success and kUnreadableSectors
    // may end with any text.
    if (run.exitCode == kFailure) {
        EXPECT_EQ(lastLine(run.err).rfind("qvx: ", 0), 0U) << what;
    }
}

// Every command a user would try on an unknown image, each writing into its own folder.
std::vector<std::vector<std::string>> everyCommand(const fs::path& image, const fs::path& out) {
    const std::string path = image.string();
    // Whole sectors in the image, used as --end so each forced file-system reader is tried over
    // the entire file; integer division drops a trailing partial sector. Example: a 4 MiB image
    // with 512-byte sectors gives "8192".
    const std::string end = std::to_string(fs::file_size(image) / kSectorSize);
    // The three forced types over one range make each reader face the same bytes whatever the
    // table says. Every output folder lies under `out`, so callers pass a distinct `out` per image
    // to keep saved files of different runs apart.
    return {
        {"partitions", path},
        {"partitions", "--json", path},
        {"find-partitions", "--deep", path},
        {"carve", path, "--thorough", "--save", (out / "carved").string(), "--thumbnails",
         (out / "thumbnails").string()},
        {"files", path, "--partition", "1"},
        {"files", path, "--start", "0", "--end", end, "--fs", "FAT32"},
        {"files", path, "--start", "0", "--end", end, "--fs", "FAT16"},
        {"files", path, "--start", "0", "--end", end, "--fs", "NTFS"},
        {"files", path, "--advance"},
        {"recover", path, "--partition", "1", "--out", (out / "recovered").string()},
    };
}

// `environment` reaches every run, which is how the failing-read settings apply to each command.
// expectClearEnd uses non-fatal checks only, so one bad command does not stop the rest.
void runEveryCommand(const fs::path& image, const fs::path& out,
                     const std::vector<std::string>& environment = {}) {
    for (const auto& arguments : everyCommand(image, out)) {
        expectClearEnd(arguments, runQvx(arguments, environment));
    }
}

using Sector = std::array<std::byte, kSectorSize>;

// Little-endian, low byte first: 4096 becomes 0x00 at offset and 0x10 at offset + 1. The caller
// keeps offset + 1 inside the sector.
void put16(Sector& sector, std::size_t offset, std::uint16_t value) {
    sector[offset] = static_cast<std::byte>(value & 0xFF);
    sector[offset + 1] = static_cast<std::byte>(value >> 8);
}

// Little-endian like put16, one byte per step: 0x7FFF'FFFF is written as FF FF FF 7F.
void put32(Sector& sector, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        sector[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
}

// Copies the characters with no terminator, so "FAT32   " fills exactly its 8 bytes; offset plus
// length must fit inside the sector.
void putText(Sector& sector, std::size_t offset, std::string_view text) {
    std::memcpy(sector.data() + offset, text.data(), text.size());
}

// Starts zeroed, so slots not listed stay empty entries; the boot signature is added last, after
// the entries.
Sector tableSector(const std::vector<std::pair<std::size_t, MbrEntry>>& entries) {
    Sector sector{};
    for (const auto& [slot, entry] : entries) {
        writeMbrEntry(sector, slot, entry);
    }
    writeBootSignature(sector);
    return sector;
}

// Fills in only the type, first sector and sector count, the three fields these tests vary.
MbrEntry entry(std::uint8_t type, std::uint32_t first, std::uint32_t count) {
    MbrEntry made;
    made.type = type;
    made.firstLba = first;
    made.sectorCount = count;
    return made;
}

// A FAT32 boot sector whose every field that sizes something is absurd.
Sector absurdFat32() {
    Sector sector{};
    // The name at offset 3 and the type text at 82 make it look like a FAT32 boot sector, while
    // every size field below is zero or all ones.
    putText(sector, 3, "MSWIN4.1");
    put16(sector, 11, 0);            // bytes per sector
    sector[13] = std::byte{0};       // sectors per cluster
    put16(sector, 14, 0);            // reserved sectors
    sector[16] = std::byte{255};     // FATs
    put32(sector, 32, 0xFFFF'FFFF);  // total sectors
    put32(sector, 36, 0xFFFF'FFFF);  // sectors per FAT
    put32(sector, 44, 0xFFFF'FFFF);  // root cluster
    putText(sector, 82, "FAT32   ");
    writeBootSignature(sector);
    return sector;
}

// A FAT16 boot sector with huge clusters, a root folder larger than the disk and no FAT.
Sector absurdFat16() {
    Sector sector{};
    putText(sector, 3, "mkfs.fat");
    // 4096-byte sectors times 128 sectors per cluster make clusters of 524,288 bytes.
    put16(sector, 11, 4096);
    sector[13] = std::byte{128};
    put16(sector, 14, 1);
    sector[16] = std::byte{2};
    put16(sector, 17, 0xFFFF);  // root entries
    // With the 16-bit total at zero, the count comes from the 32-bit field at offset 32, set to
    // 0x7FFF'FFFF sectors, far past a 4 MiB image.
    put16(sector, 19, 0);
    put16(sector, 22, 0);  // sectors per FAT
    put32(sector, 32, 0x7FFF'FFFF);
    putText(sector, 54, "FAT16   ");
    writeBootSignature(sector);
    return sector;
}

// An NTFS boot sector with clusters of 2^244 bytes, its MFT far beyond the disk and records
// of an impossible size.
Sector absurdNtfs() {
    Sector sector{};
    putText(sector, 3, "NTFS    ");
    put16(sector, 11, 512);
    sector[13] = std::byte{0xF4};
    // Low half of the 64-bit total-sector count; with the high half below, the whole count is all
    // ones.
    put32(sector, 40, 0xFFFF'FFFF);
    put32(sector, 44, 0xFFFF'FFFF);  // total sectors, high half
    put32(sector, 48, 0xFFFF'FFF0);  // MFT cluster
    // High half of the MFT cluster number started at offset 48.
    put32(sector, 52, 0x7FFF'FFFF);
    sector[64] = std::byte{0x80};  // clusters per MFT record: 2^128 bytes
    sector[68] = std::byte{0x00};
    writeBootSignature(sector);
    return sector;
}

// Each pair puts one crafted sector at the given sector number; every other sector of the image
// stays zero, with no table or boot sector in it.
struct CorruptImage {
    const char* name;
    std::vector<std::pair<std::uint64_t, Sector>> sectors;  // written into a zeroed 4 MiB image
};

// Each case sets one kind of lie: link entries that loop, extents running past the 4 MiB image or
// past 32 bits, and boot sectors with impossible sizes, once behind a table and once with none.
std::vector<CorruptImage> corruptImages() {
    // In the first case the link sector at kBase links on with first sector 0, which the case name
    // says leads straight back to kBase. The second hops from kBase to kBase + 1000 and returns by
    // the same zero link.
    constexpr std::uint32_t kBase = 2048;
    return {
        {"extended chain linking to itself",
         {{0, tableSector({{0, entry(0x05, kBase, 4096)}})},
          {kBase, tableSector({{0, entry(0x06, 63, 100)}, {1, entry(0x05, 0, 4096)}})}}},
        {"extended chain linking back and forth",
         {{0, tableSector({{0, entry(0x0F, kBase, 4096)}})},
          {kBase, tableSector({{0, entry(0x0B, 63, 100)}, {1, entry(0x05, 1000, 100)}})},
          {kBase + 1000, tableSector({{0, entry(0x0C, 63, 100)}, {1, entry(0x05, 0, 100)}})}}},
        {"entries pointing past the end",
         {{0, tableSector({{0, entry(0x0C, 2048, 0xFFFF'FFFF)},
                           {1, entry(0x07, 0xFFFF'FF00, 0xFFFF'FFFF)},
                           {2, entry(0x0F, 7000, 0xFFFF'0000)}})},
          {7000, tableSector({{0, entry(0x06, 0xFFFF'FFF0, 0xFFFF'FFFF)},
                              {1, entry(0x05, 0xFFFF'FFFF, 1)}})}}},
        {"chain overflowing 32 bits",
         {{0, tableSector({{0, entry(0x05, 0xFFFF'F000, 0xFFFF'FFFF)}})}}},
        {"boot sectors with absurd fields",
         {{0, tableSector({{0, entry(0x0C, 2048, 2048)},
                           {1, entry(0x06, 4096, 2048)},
                           {2, entry(0x07, 6144, 2048)}})},
          {2048, absurdFat32()},
          {4096, absurdFat16()},
          {6144, absurdNtfs()}}},
        {"the same absurd boot sectors with no table",
         {{2048, absurdFat32()}, {4096, absurdFat16()}, {6144, absurdNtfs()}}},
    };
}

// Each case gets a fresh numbered image and output folder, so saved files never mix; SCOPED_TRACE
// tags every failure with the case name.
TEST(CorruptImages, EveryCommandEndsClearly) {
    TempDir dir;
    int number = 0;
    for (const CorruptImage& corrupt : corruptImages()) {
        SCOPED_TRACE(corrupt.name);
        // 4 << 20 bytes is 4 MiB; sector 7000 is the furthest any case writes.
        const fs::path image = makeImage(dir / ("corrupt" + std::to_string(++number) + ".img"),
                                         std::uint64_t{4} << 20);
        for (const auto& [lba, sector] : corrupt.sectors) {
            writeSector(image, lba, sector);
        }
        runEveryCommand(image, dir / ("out" + std::to_string(number)));
    }
}

TEST(CorruptImages, FilesOfOnesAndOfRandomBytes) {
    TempDir dir;
    // 2 MiB of 0xFF bytes, so every multi-byte field reads as all ones.
    std::vector<std::byte> ones(std::size_t{2} << 20, std::byte{0xFF});
    runEveryCommand(writeImage(dir / "ones.img", ones), dir / "ones");

    // A fixed seed makes the noise the same on every run, so a failure found here can be
    // reproduced.
    std::mt19937 random(13);
    std::vector<std::byte> noise(std::size_t{2} << 20);
    for (auto& byte : noise) {
        byte = static_cast<std::byte>(random() & 0xFF);
    }
    runEveryCommand(writeImage(dir / "noise.img", noise), dir / "noise");
}

// The table of a 64 MiB image lists a 2 TiB partition: it is listed CORRUPTED, not healthy.
TEST(CorruptImages, PartitionReachingPastTheDiskIsListedCorrupted) {
    TempDir dir;
    const fs::path image = makeImage(dir / "disk.img", std::uint64_t{64} << 20);
    writeSector(image, 0, tableSector({{0, entry(0x0C, 2048, 0xFFFF'FFFF)}}));

    // Finding a corrupt table still completes the listing, so the exit status is success; the
    // verdict is carried by the text and by the JSON flags.
    const auto text = runQvx({"partitions", image.string()});
    EXPECT_EQ(text.exitCode, kSuccess) << text.err;
    EXPECT_NE(text.out.find("CORRUPTED: ends past the disk's end"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("The partition table looks corrupted"), std::string::npos) << text.out;

    const auto json = runQvx({"partitions", "--json", image.string()});
    ASSERT_EQ(json.exitCode, kSuccess) << json.err;
    // The JSON form must mark both the table as a whole and its single entry.
    const auto listed = nlohmann::json::parse(json.out);
    EXPECT_TRUE(listed["corrupted"].get<bool>());
    ASSERT_EQ(listed["partitions"].size(), 1U);
    EXPECT_TRUE(listed["partitions"][0]["corrupted"].get<bool>());
}

TEST(CorruptImages, AHealthyEightMebibyteCardIsNotCorrupted) {
    QVX_SKIP_UNLESS_TOOL("sfdisk")
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    TempDir dir;
    // 8 MiB is 16384 sectors of 512 bytes, so the volume runs from sector 2048 to the image's end
    // and the table fits the disk.
    const fs::path image = makeImage(dir / "card.img", std::uint64_t{8} << 20);
    ASSERT_TRUE(partitionWithSfdisk(image, "label: dos\nstart=2048, type=6\n"));
    ASSERT_TRUE(formatFat(image, 2048, 16384 - 2048, 16));

    const auto json = runQvx({"partitions", "--json", image.string()});
    ASSERT_EQ(json.exitCode, kSuccess) << json.err;
    const auto listed = nlohmann::json::parse(json.out);
    // Both flags must stay false here, so the corruption check cannot pass simply by flagging
    // every table.
    EXPECT_FALSE(listed["corrupted"].get<bool>()) << json.out;
    EXPECT_FALSE(listed["searchAdvised"].get<bool>()) << json.out;
    ASSERT_EQ(listed["partitions"].size(), 1U);
    EXPECT_EQ(listed["partitions"][0]["label"], "Partition - 1 ( FAT16 )");
}

TEST(CorruptImages, PartitionsSaysWhenTheListWasCut) {
    TempDir dir;
    const fs::path image = makeImage(dir / "disk.img", std::uint64_t{64} << 20);
    // Link sector i lies at 2048 + i * 2048 and holds one partition at relative sector 63 plus a
    // link to (i + 1) * 2048, counted from the chain's base at 2048. Example: link i = 0 points to
    // 2048 + 2048 = 4096, where link i = 1 lies. Thirty links give thirty partitions, more than
    // the list shows.
    writeSector(image, 0, tableSector({{0, entry(0x05, 2048, 100'000)}}));
    for (std::uint32_t i = 0; i < 30; ++i) {
        writeSector(
            image, 2048 + i * 2048,
            tableSector({{0, entry(0x06, 63, 1000)}, {1, entry(0x05, (i + 1) * 2048, 2048)}}));
    }
    const auto run = runQvx({"partitions", image.string()});
    EXPECT_EQ(run.exitCode, kSuccess) << run.err;
    // The 26th partition is still listed and the cut is announced, and the exit status stays
    // success.
    EXPECT_NE(run.out.find("Partition - 26 ( FAT16 )"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The list stops at 26 partitions"), std::string::npos) << run.out;
}

// A picture search over a card cut short at every sector boundary: each cut finds what lies
// before it, saves it whole, and says so truthfully.
TEST(CorruptImages, PicturesCutAtEverySectorBoundary) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    std::ifstream in(card.image, std::ios::binary);
    // The whole card is read once; each cut writes only its first `sectors` sectors into a new
    // file.
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), {});
    // From one sector up to the full card, so every sector boundary a picture can be cut at is
    // tried.
    for (std::uint64_t sectors = 1; sectors <= card.sectors; ++sectors) {
        SCOPED_TRACE(sectors);
        const fs::path image = dir / ("cut" + std::to_string(sectors) + ".img");
        std::ofstream(image, std::ios::binary)
            .write(whole.data(), static_cast<std::streamsize>(sectors * kSectorSize));
        const fs::path saved = dir / ("saved" + std::to_string(sectors));
        const std::vector<std::string> arguments{"carve", image.string(), "--json", "--save",
                                                 saved.string()};
        const auto run = runQvx(arguments);
        expectClearEnd(arguments, run);
        EXPECT_EQ(run.exitCode, kSuccess) << run.err;
        std::size_t records = 0;
        std::istringstream lines(run.out);
        // Every stdout line must be one JSON record; parse throws on any other line, and that
        // fails the test.
        for (std::string line; std::getline(lines, line);) {
            const auto record = nlohmann::json::parse(line);
            ++records;
            const fs::path file = record["saved"].get<std::string>();
            // The saved file holds exactly the reported bytes, and no picture may claim more bytes
            // than the cut file holds.
            EXPECT_EQ(fs::file_size(file), record["picture_bytes"].get<std::uint64_t>());
            EXPECT_LE(record["picture_bytes"].get<std::uint64_t>(), sectors * kSectorSize);
        }
        // As many saved files as records: no file without a record and no record without its file.
        EXPECT_EQ(records, static_cast<std::size_t>(std::distance(fs::directory_iterator(saved),
                                                                  fs::directory_iterator())));
    }
}

TEST(FailingMedia, ASourceOfWhichNothingCanBeReadIsAFailure) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const std::string image = card.image.string();
    // Every sector from 0 to card.sectors fails with EIO through the preloaded reader.
    const auto unreadable = failingReads(card.image, 0, card.sectors);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"carve", image, "--no-thumbnails"},
          {"carve", image, "--thorough", "--json"},
          {"partitions", image},
          {"partitions", "--json", image},
          {"find-partitions", image}}) {
        const auto run = runQvx(arguments, unreadable);
        const std::string what = describe(arguments, run);
        EXPECT_EQ(run.exitCode, kFailure) << what;
        // The last stderr line must name the image and say that nothing at all could be read.
        EXPECT_NE(lastLine(run.err).find("not one sector of " + image + " could be read"),
                  std::string::npos)
            << what;
        // A total read failure must not be presented as an empty search, in either stream.
        EXPECT_EQ(run.out.find("Found 0 pictures"), std::string::npos) << what;
        EXPECT_EQ(run.err.find("Found 0 pictures"), std::string::npos) << what;
    }
    // The file-system commands end clearly too.
    for (const auto& arguments : everyCommand(card.image, dir / "out")) {
        // Here only a clear end is required: these commands may end with any of the three
        // statuses.
        expectClearEnd(arguments, runQvx(arguments, unreadable));
    }
}

// A card pulled out in the middle of a search: the search ends at once with one clear
// message, and what was found before is printed and saved.
TEST(FailingMedia, ADiskThatStopsAnsweringEndsTheSearchKeepingWhatWasFound) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const std::string image = card.image.string();
    // Pictures in the first window, the card gone from the fifth on.
    constexpr std::uint64_t kSectors = 8192;
    constexpr std::uint64_t kGoneAt = 4096;
    // The image is cut or padded with zeros to exactly kSectors sectors, so the failing run from
    // kGoneAt to kSectors covers its whole second half.
    fs::resize_file(card.image, kSectors * kSectorSize);
    // true selects ENODEV, a disk that no longer answers, instead of EIO for bad sectors.
    const auto gone = failingReads(card.image, kGoneAt, kSectors, true);

    const fs::path saved = dir / "saved";
    const auto carve = runQvx({"carve", image, "--no-thumbnails", "--save", saved.string()}, gone);
    // A failure even though pictures were found before sector 4096: losing the disk does not count
    // as a finished search.
    EXPECT_EQ(carve.exitCode, kFailure) << carve.err;
    EXPECT_EQ(lastLine(carve.err), "qvx: " + image + " stopped answering at sector " +
                                       std::to_string(kGoneAt) + "; the search ended there")
        << carve.err;
    EXPECT_NE(carve.out.find("The search ended early: the disk stopped answering at sector " +
                             std::to_string(kGoneAt)),
              std::string::npos)
        << carve.out;
    EXPECT_NE(carve.out.find("Searched sectors 0 to " + std::to_string(kSectors)),
              std::string::npos)
        << carve.out;
    // The pictures that were finished before are saved whole.
    ASSERT_TRUE(fs::exists(saved));
    // At most one of the card's pictures may be missing from the saved folder.
    EXPECT_GE(std::distance(fs::directory_iterator(saved), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(card.pictures.size() - 1));
    EXPECT_TRUE(fs::exists(saved / "VOKA00001.jpg"));

    // A separate run in which sectors 63 to 162 vanish checks that the partition search also stops
    // at the first dead sector and names it.
    const auto find = runQvx({"find-partitions", image}, failingReads(card.image, 63, 100, true));
    EXPECT_EQ(find.exitCode, kFailure) << find.err;
    EXPECT_NE(lastLine(find.err).find("stopped answering at sector 63"), std::string::npos)
        << find.err;

    for (const auto& arguments : everyCommand(card.image, dir / "out")) {
        expectClearEnd(arguments, runQvx(arguments, gone));
    }
}

// A FAT volume whose disk fails under the file listing, in a bad stretch and for good.
TEST(FailingMedia, FileCommandsEndClearlyOnAFailingVolume) {
    QVX_SKIP_UNLESS_TOOL("sfdisk")
    QVX_SKIP_UNLESS_TOOL("mkfs.fat")
    TempDir dir;
    // 32 MiB is 65536 sectors of 512 bytes; the volume starts at 2048 and runs to the image's end.
    const fs::path image = makeImage(dir / "card.img", std::uint64_t{32} << 20);
    ASSERT_TRUE(partitionWithSfdisk(image, "label: dos\nstart=2048, type=6\n"));
    ASSERT_TRUE(formatFat(image, 2048, 65536 - 2048, 16));
    for (const bool gone : {false, true}) {
        // Failures begin at the volume's first sector or 32 sectors into it. A bad stretch spans 8
        // sectors, while a gone disk fails from there through sector 65535, the image's end.
        for (const std::uint64_t first : {std::uint64_t{2048}, std::uint64_t{2080}}) {
            SCOPED_TRACE(std::to_string(first) + (gone ? " gone" : " bad"));
            const auto environment = failingReads(image, first, gone ? 65536 : 8, gone);
            // Each combination writes to its own folder, named by first sector plus g or b.
            runEveryCommand(image, dir / ("out" + std::to_string(first) + (gone ? "g" : "b")),
                            environment);
        }
    }
}

TEST(FailingMedia, TheLegacyRoadWithoutItsLibraryFailsNamingIt) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    const std::string image = card.image.string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"carve", image, "--no-thumbnails"},
          {"partitions", image},
          {"find-partitions", image}}) {
        const auto run =
            runQvx(arguments, {"QVX_PLATFORM=F", "LD_LIBRARY_PATH=" + dir.path().string()});
        const std::string what = describe(arguments, run);
        EXPECT_EQ(run.exitCode, kFailure) << what;
        // The message names the shared object and never a .dll. The missing library must not be
        // reported as an empty card or as a disk without a table.
        EXPECT_NE(run.err.find("qvx: libdisk32.so not found\n"), std::string::npos) << what;
        EXPECT_EQ(run.err.find(".dll"), std::string::npos) << what;
        EXPECT_EQ(run.out.find("Found 0 pictures"), std::string::npos) << what;
        EXPECT_EQ(run.out.find("holds no partition table"), std::string::npos) << what;
    }
}

// The program copied without its signature tables, or with an empty one, cannot search.
TEST(FailingMedia, MissingSignatureTablesFailBeforeAnythingIsRead) {
    TempDir dir;
    const SampleCard card = makeSampleCard(dir / "card.img");
    // A copy alone in its own folder, so no table file lies beside it.
    const fs::path copy = dir / "bare" / "qvx";
    fs::create_directories(copy.parent_path());
    fs::copy_file(QVX_RUNTIME_DIR "/qvx", copy);
    const fs::path saved = dir / "saved";
    const std::vector<std::string> carve{copy.string(),     "carve",  card.image.string(),
                                         "--no-thumbnails", "--save", saved.string()};

    const auto missing = runProgram(carve);
    EXPECT_EQ(missing.exitCode, kFailure) << missing.err;
    EXPECT_NE(lastLine(missing.err).find("cannot search: signature table"), std::string::npos)
        << missing.err;
    // The failure must name the table file it could not find.
    EXPECT_NE(missing.err.find("Tarvic.dll"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out.find("Found 0 pictures"), std::string::npos) << missing.out;
    EXPECT_FALSE(fs::exists(saved)) << "nothing is prepared for a search that cannot run";

    // An empty file with that name turns the missing table into an empty one, and the same command
    // line runs again.
    std::ofstream(copy.parent_path() / "Tarvic.dll");
    const auto empty = runProgram(carve);
    EXPECT_EQ(empty.exitCode, kFailure) << empty.err;
    EXPECT_NE(lastLine(empty.err).find("holds no signature"), std::string::npos) << empty.err;
}

TEST(FailingMedia, ASocketIsNotAMissingDisk) {
    TempDir dir;
    const std::string path = (dir / "qvx.sock").string();
    // A real bound socket file at the path, so qvx meets an existing path that is neither a disk
    // nor a regular file.
    const BoundUnixSocket socket(path);
    ASSERT_TRUE(socket.bound());
    for (const char* command : {"partitions", "carve"}) {
        const auto run = runQvx({command, path});
        EXPECT_EQ(run.exitCode, kFailure) << run.err;
        // For both commands the whole of stderr must be this single line.
        EXPECT_EQ(run.err, "qvx: " + path + ": not a disk or a disk image file\n");
    }
}

}  // namespace
}  // namespace qvx::test
