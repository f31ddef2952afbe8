// When the JPEG segment walk alone may be believed, and when only decoding can tell where a
// picture's own bytes stop: the pass decodes only the pictures in doubt.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/picture_end.h"
#include "carving_fixtures.h"
#include "core/memory_sector_source.h"
#include "jpeg_fixture_files.h"

namespace qvx {
namespace {

using Bytes = std::vector<std::byte>;

// The sector boundary (counted from the picture's start) at which `block` is put between the
// two pieces of `whole`, and the bytes joined that way.
Bytes splitAround(const Bytes& whole, std::size_t cutSectors, const Bytes& block) {
    Bytes joined(whole.begin(), whole.begin() + static_cast<long>(cutSectors * kSectorSize));
    joined.insert(joined.end(), block.begin(), block.end());
    joined.insert(joined.end(), whole.begin() + static_cast<long>(cutSectors * kSectorSize),
                  whole.end());
    return joined;
}

Bytes repeated(std::string_view text, std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::byte>(text[i % text.size()]);
    }
    return bytes;
}

TEST(JpegExtentDoubt, IntactPicturesAreBelievedWithoutDecoding) {
    for (const char* name : {"baseline_420.jpg", "baseline_restart.jpg", "grayscale.jpg"}) {
        SCOPED_TRACE(name);
        Bytes bytes = test::jpegFixture(name);
        ASSERT_GT(bytes.size(), 6 * kSectorSize);
        const std::size_t size = bytes.size();
        // What follows a picture in its last sectors is not its scan: no doubt from it.
        bytes.resize((size + kSectorSize - 1) / kSectorSize * kSectorSize + 4 * kSectorSize);
        const JpegExtent extent = jpegExtent(bytes);
        EXPECT_FALSE(extent.doubtful);
        EXPECT_TRUE(extent.extent.complete);
        EXPECT_EQ(extent.extent.length, size);
    }
}

// What lies between two pieces without a marker in it: the walk reads on through it to the
// second piece's end marker, and is in doubt.
TEST(JpegExtentDoubt, BlocksThatNoScanHoldsLeaveDoubt) {
    const Bytes whole = test::jpegFixture("baseline_420.jpg");
    const struct {
        Bytes block;
        const char* what;
    } cases[] = {
        {Bytes(kSectorSize, std::byte{0}), "zeros"},
        {Bytes(3 * kSectorSize, std::byte{0xAA}), "one repeated value"},
        {repeated("Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n", 2 * kSectorSize),
         "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes joined = splitAround(whole, 4, c.block);
        const JpegExtent extent = jpegExtent(joined);
        EXPECT_TRUE(extent.doubtful);
        EXPECT_EQ(extent.extent.length, joined.size());  // what the walk alone believes
    }
}

TEST(JpegExtentDoubt, APictureWithoutAnEndIsInDoubt) {
    const Bytes whole = test::jpegFixture("baseline_420.jpg");
    const Bytes cut(whole.begin(), whole.begin() + 5 * kSectorSize);
    const JpegExtent extent = jpegExtent(cut);
    EXPECT_TRUE(extent.doubtful);
    EXPECT_FALSE(extent.extent.complete);
}

// The pass: a picture whose two pieces lie around lines of text is never kept with the text in
// it, as the walk alone would keep it.
TEST(JpegExtentDoubt, ThePassNeverKeepsTextBetweenPiecesAsPicture) {
    const Bytes whole = test::jpegFixture("baseline_420.jpg");
    Bytes disk(4 * kSectorSize, std::byte{0});
    const Bytes joined =
        splitAround(whole, 5, repeated("A line of a text file, 0123456789.\n", 2 * kSectorSize));
    disk.insert(disk.end(), joined.begin(), joined.end());
    disk.resize((disk.size() / kSectorSize + 8) * kSectorSize);
    SignatureTable general;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, general));
    MemorySectorSource source(disk);
    test::RecordingSink sink;
    runPictureSearch(source, {0, disk.size() / kSectorSize}, general, nullptr, sink,
                     silentObserver());
    ASSERT_FALSE(sink.pictures.empty());
    const FinishedPicture& picture = sink.pictures.front();
    ASSERT_EQ(picture.firstSector, 4U);
    const std::size_t length = picture.length.value_or(0);
    if (picture.complete) {
        ASSERT_LE(length, picture.bytes.size());
        EXPECT_EQ(Bytes(picture.bytes.begin(), picture.bytes.begin() + static_cast<long>(length)),
                  whole);
    } else {
        EXPECT_LE(length, 7 * kSectorSize);  // the first piece and the text at most
    }
}

}  // namespace
}  // namespace qvx
