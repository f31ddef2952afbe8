/*
 * Tests copySectorsToFile against an in-memory disk. It writes a byte range that starts at a
 * sector into a named file, reading in runs, filling sectors the source cannot read with zeros and
 * reporting them. It picks a new name rather than overwriting an existing file, and leaves no file
 * or temporary file behind when it refuses, is cancelled or the disk fails. Every disk comes from
 * countingDisk, so each copied byte can be traced back to its offset.
 */
#include "results/sector_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <vector>

#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

// A disk whose every byte tells its own offset (mod 251), so a copy shows where it came from.
std::vector<std::byte> countingDisk(std::uint64_t sectors) {
    std::vector<std::byte> disk(sectors * kSectorSize);
    for (std::size_t i = 0; i < disk.size(); ++i) {
        // 251 is prime and does not divide 512, so the same offset in different sectors holds
        // different bytes: offset 0 holds 0 while offset 512 holds 10.
        disk[i] = static_cast<std::byte>(i % 251);
    }
    return disk;
}

std::vector<std::byte> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses stop the first iterator from being read as a function declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

TEST(CopySectorsToFile, CopiesTheRunCutToItsLengthAcrossReadRuns) {
    test::TempDir dir;
    const auto disk = countingDisk(3000);
    MemorySectorSource source(disk);
    // 1500 sectors and a bit: more than one read run, ending inside a sector.
    const std::uint64_t first = 7, length = 1500 * 512 + 100;
    ASSERT_TRUE(copySectorsToFile(source, first, length, dir / "copy.jpg"));

    const auto copy = readAll(dir / "copy.jpg");
    ASSERT_EQ(copy.size(), length);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), disk.begin() + first * 512));
}

TEST(CopySectorsToFile, WritesZerosForUnreadableSectorsAndKeepsAnOldFile) {
    test::TempDir dir;
    const auto disk = countingDisk(8);
    // Sector 2 is marked unreadable and the copy covers sectors 1 to 3, so the middle 512 bytes of
    // the copy should be zeros.
    MemorySectorSource source(disk, {2});
    {
        std::ofstream old(dir / "copy.bin");
        old << std::string(9000, 'x');
    }
    // copy.bin already holds 9000 bytes, so the copy is expected under the name copy (2).bin and
    // the old file must stay as it was.
    const auto copied = copySectorsToFile(source, 1, 3 * 512, dir / "copy.bin");
    ASSERT_TRUE(copied) << copied.error().message;
    EXPECT_EQ(copied->file.name, "copy (2).bin");
    EXPECT_EQ(copied->unreadable.runs(), (std::vector<SectorRun>{{2, 1}}));
    EXPECT_EQ(readAll(dir / "copy.bin").size(), 9000U) << "the old file was replaced";

    const auto copy = readAll(dir / "copy (2).bin");
    ASSERT_EQ(copy.size(), 3u * 512);
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + 512, disk.begin() + 512));
    EXPECT_TRUE(std::all_of(copy.begin() + 512, copy.begin() + 1024,
                            [](std::byte b) { return b == std::byte{0}; }));
    EXPECT_TRUE(std::equal(copy.begin() + 1024, copy.end(), disk.begin() + 3 * 512));
}

TEST(CopySectorsToFile, RefusesRunsPastTheEndAndUnwritableFiles) {
    test::TempDir dir;
    MemorySectorSource source(countingDisk(4));
    // Sector 3 is the last of four sectors, so 513 bytes would need a sector 4.
    const auto pastEnd = copySectorsToFile(source, 3, 513, dir / "a");
    ASSERT_FALSE(pastEnd);
    EXPECT_EQ(pastEnd.error().code, ErrorCode::InvalidArgument);
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));

    const auto noFolder = copySectorsToFile(source, 0, 512, dir / "missing" / "b");
    ASSERT_FALSE(noFolder);
    EXPECT_NE(noFolder.error().message.find("missing"), std::string::npos);
}

TEST(CopySectorsToFile, StopsWhenAsked) {
    test::TempDir dir;
    MemorySectorSource source(countingDisk(4));
    std::stop_source stop;
    // The stop is requested before the call, so the copy must end with Cancelled and the folder
    // must stay empty.
    stop.request_stop();
    const auto status = copySectorsToFile(source, 0, 2048, dir / "c", stop.get_token());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code, ErrorCode::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "c")) << "a copy cut short was left behind";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "its temporary file was left behind";
}

TEST(CopySectorsToFile, ADiskThatStopsAnsweringFailsTheCopyAndLeavesNothing) {
    test::TempDir dir;
    MemorySectorSource memory(countingDisk(3000));
    test::FaultySource source(memory);
    source.vanishAt(1500);
    const auto copied = copySectorsToFile(source, 0, 2500 * 512, dir / "d");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code, ErrorCode::ReadFailed);
    // The expected error sector is 1024, not the 1500 where the disk vanished, and no read may
    // follow the failure.
    EXPECT_EQ(copied.error().sector, 1024U);
    EXPECT_EQ(source.requestsAfterGone(), 0U);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace qvx
