// A FAT16 volume made with mkfs.fat at a sector of an image (in a partition or filling it),
// with small clusters and one of the picture fixtures copied in as a live file by mcopy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/sector_source.h"
#include "fixtures/run_program.h"

namespace qvx::test {

inline void formatFat16WithAFile(const std::filesystem::path& image, std::uint64_t start,
                                 std::uint64_t sectors, std::uint64_t clusterSectors,
                                 const std::string& fixture) {
    ASSERT_EQ(runProgram({"mkfs.fat", "-F", "16", "-s", std::to_string(clusterSectors),
                          "--offset=" + std::to_string(start), "-h", std::to_string(start),
                          image.string(), std::to_string(sectors / 2)})
                  .exitCode,
              0);
    const auto copy = runProgram(
        {"mcopy", "-i", image.string() + "@@" + std::to_string(start * kSectorSize),
         std::string(QVX_SOURCE_DIR) + "/tests/carving/fixtures/" + fixture, "::LIVE.JPG"});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;
}

}  // namespace qvx::test
