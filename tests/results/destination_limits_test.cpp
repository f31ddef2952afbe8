/*
 * Checks when a file bound for a destination needs the FAT32 size warning, and how the
 * destination's file-system type is found. The warning holds only for FAT, known by
 * MSDOS_SUPER_MAGIC, and only for sizes from 4 GiB up; an unknown type never warns.
 */
#include "results/destination_limits.h"

#include <linux/magic.h>

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

constexpr std::int64_t kExfatMagic = 0x2011'BAB0;
// 4 << 30 is 4,294,967,296 bytes, one past the largest size a FAT file can hold.
constexpr std::uint64_t k4GiB = 4ull << 30;

TEST(Fat32Warning, OnlyForFilesOf4GiBOrMoreOnFat) {
    EXPECT_TRUE(needsFat32Warning(MSDOS_SUPER_MAGIC, k4GiB));
    EXPECT_TRUE(needsFat32Warning(MSDOS_SUPER_MAGIC, ~0ull));
    EXPECT_FALSE(needsFat32Warning(MSDOS_SUPER_MAGIC, k4GiB - 1));  // the largest FAT file
    EXPECT_FALSE(needsFat32Warning(MSDOS_SUPER_MAGIC, 0));
    EXPECT_FALSE(needsFat32Warning(EXT4_SUPER_MAGIC, k4GiB));
    EXPECT_FALSE(needsFat32Warning(kExfatMagic, k4GiB));
    EXPECT_FALSE(needsFat32Warning(std::nullopt, k4GiB));
}

TEST(DestinationFileSystemType, AFolderNotMadeYetIsAskedThroughTheNearestOneAbove) {
    test::TempDir dir;
    const auto here = destinationFileSystemType(dir.path());
    ASSERT_TRUE(here);
    // A path whose folders don't exist yet gives the type of the nearest existing folder above it;
    // empty and relative paths also yield a type.
    EXPECT_EQ(destinationFileSystemType(dir.path() / "not" / "made" / "yet"), here);
    EXPECT_TRUE(destinationFileSystemType(""));
    EXPECT_TRUE(destinationFileSystemType("relative/not/made"));
}

}  // namespace
}  // namespace qvx
