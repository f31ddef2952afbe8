// A raw image for carving benchmarks: camera-sized JPEGs with EXIF thumbnails, each starting
// at a sector boundary and lying in one piece, with random bytes before, between and after
// them, and an answer key of where each lies.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qvx::tools {

struct BenchImageOptions {
    std::filesystem::path image;
    std::filesystem::path answerKey;
    int pictures = 250;
    std::uint64_t bytes = 1ULL << 30;
    std::uint64_t seed = 1;
};

// Returns the number of bytes the pictures take; fails when they do not fit.
std::uint64_t writeBenchImage(const BenchImageOptions& options);

}  // namespace qvx::tools
