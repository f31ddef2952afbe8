// Small JPEGs committed under tests/carving/fixtures, made with cjpeg from synthetic images:
// 4:2:0 baseline, 4:4:4 baseline with restart markers, grayscale, progressive (4:4:4, and 4:2:0
// with a restart marker after every MCU); and three of more than 12 KiB (baseline 4:2:0 and
// 4:2:2, progressive), to span a file system's indirect block; a photo-like one (sky_meadow.jpg,
// 320 x 480: an even sky over a rough meadow of 8 x 8 patches). Beside them two PNGs and a GIF
// of two frames whose LZW codes grow to 12 bits (frames.gif), read the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qvx::test {

inline std::vector<std::byte> jpegFixture(const std::string& name) {
    std::ifstream in(std::string(QVX_SOURCE_DIR) + "/tests/carving/fixtures/" + name,
                     std::ios::binary);
    const std::vector<char> chars{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        bytes[i] = static_cast<std::byte>(chars[i]);
    }
    return bytes;
}

// What may fill a gap between two pieces of a picture.
enum class Filler { Zeros, Random, OtherPicture };

inline std::vector<std::byte> fillerBytes(Filler filler, std::size_t size, std::uint32_t seed) {
    std::vector<std::byte> bytes(size, std::byte{0});
    if (filler == Filler::Random) {
        std::mt19937 random(seed);
        for (auto& b : bytes) {
            b = static_cast<std::byte>(random() & 0xFF);
        }
    } else if (filler == Filler::OtherPicture) {
        const auto other = jpegFixture("other.jpg");
        for (std::size_t i = 0; i < size && i < other.size(); ++i) {
            bytes[i] = other[i];
        }
    }
    return bytes;
}

// The first `cut` bytes of a picture followed by four kilobytes of `filler`: a first piece
// and what lies after it on the disk.
inline std::vector<std::byte> cutAndFilled(const std::vector<std::byte>& whole, std::size_t cut,
                                           Filler filler) {
    std::vector<std::byte> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    const auto gap = fillerBytes(filler, 4096, static_cast<std::uint32_t>(cut));
    bytes.insert(bytes.end(), gap.begin(), gap.end());
    return bytes;
}

}  // namespace qvx::test
