// A small disk image with known pictures at known sectors, for the `qvx carve` tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qvx::test {

struct PlacedPicture {
    std::string what;  // "EXIF JPEG", "PNG", ...
    std::vector<std::uint8_t> bytes;
    std::uint64_t sector = 0;
};

struct SampleCard {
    std::filesystem::path image;
    std::uint64_t sectors = 0;
    // In disk order: a JPEG carrying an EXIF thumbnail, a PNG, a GIF with a BMP right after
    // it, and a plain JPEG whose last sector is the image's last. Random bytes lie between
    // them and in the slack of each picture's last sector; no sector of the filler starts with
    // a signature.
    std::vector<PlacedPicture> pictures;
};

SampleCard makeSampleCard(const std::filesystem::path& image);

}  // namespace qvx::test
