// Saving a found picture: from the bytes the pass kept, or read back from the source a piece at
// a time, with the sectors that cannot be read saved as zeros, as the pass searched them.
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/picture_saving.h"
#include "core/memory_sector_source.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

std::vector<std::byte> numberedBytes(std::size_t count) {
    std::vector<std::byte> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::byte>((i * 7 + i / 512) & 0xFF);
    }
    return bytes;
}

std::vector<std::byte> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

FinishedPicture pictureAt(std::uint64_t firstSector, std::uint64_t collected) {
    FinishedPicture picture;
    picture.name = "VOKA00001.jpg";
    picture.firstSector = firstSector;
    picture.collected = collected;
    return picture;
}

TEST(PictureSaving, BytesComeFromThePassOrAreReadBackPieceByPiece) {
    // Far longer than one piece, not a whole number of sectors, with bad sectors in the middle
    // of a piece and at a piece's first sector.
    constexpr std::uint64_t kFirst = 3;
    constexpr std::size_t kLength = 1300 * kSectorSize + 77;
    const std::set<std::uint64_t> bad = {kFirst + 10, kFirst + 512, kFirst + 513};
    const std::vector<std::byte> disk = numberedBytes(1400 * kSectorSize);
    std::vector<std::byte> expected(disk.begin() + kFirst * kSectorSize,
                                    disk.begin() + kFirst * kSectorSize + kLength);
    for (const std::uint64_t sector : bad) {
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>((sector - kFirst) * kSectorSize),
                    kSectorSize, std::byte{0});
    }

    test::TempDir dir;
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    MemorySectorSource source(disk, bad);
    const auto read = savePicture(*folder, pictureAt(kFirst, 1310 * kSectorSize), kLength, &source);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(fileBytes(dir / read->name), expected);

    // Kept bytes are written as they are, cut at the length, without reading the source.
    FinishedPicture kept = pictureAt(kFirst, 0);
    kept.bytes = numberedBytes(4 * kSectorSize);
    const std::size_t before = source.runsRead();
    const auto written = savePicture(*folder, kept, 3 * kSectorSize + 1, &source);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(written->name, "VOKA00001 (2).jpg");
    EXPECT_EQ(fileBytes(dir / written->name),
              std::vector<std::byte>(kept.bytes.begin(), kept.bytes.begin() + 3 * kSectorSize + 1));
    EXPECT_EQ(source.runsRead(), before);
}

TEST(PictureSaving, WithoutBytesOrASourceNothingIsSaved) {
    test::TempDir dir;
    auto folder = OutputFolder::open(dir.path());
    ASSERT_TRUE(folder);
    FinishedPicture shortOfBytes = pictureAt(0, 0);
    shortOfBytes.bytes = numberedBytes(kSectorSize);
    MemorySectorSource source(numberedBytes(8 * kSectorSize));
    using Case = std::pair<FinishedPicture, SectorSource*>;
    for (const auto& [picture, from] :
         {Case{pictureAt(0, 2 * kSectorSize), nullptr}, Case{shortOfBytes, &source}}) {
        const auto saved = savePicture(*folder, picture, 2 * kSectorSize, from);
        ASSERT_FALSE(saved);
        EXPECT_NE(saved.error().message.find("VOKA00001.jpg"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace qvx
