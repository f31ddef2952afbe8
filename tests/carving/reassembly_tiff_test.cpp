// TIFFs stored in pieces: joined byte for byte where their strips' decoding proves each join,
// left incomplete where it cannot (uncompressed strips take any bytes), never joined wrongly.
#include <vector>

#include <gtest/gtest.h>

#include "reassembly_fixtures.h"
#include "tiff_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;
using test::Filler;
using test::gap;
using test::interleaved;
using test::Part;
using test::piece;
using test::TiffCoding;
using test::TiffLayout;
using test::whole;

// A picture of a case: a TIFF built to `layout`, or the JPEG fixture `jpeg`.
struct CasePicture {
    TiffLayout layout;
    const char* jpeg = nullptr;
};

CasePicture tiff(TiffCoding coding, bool bigEndian = false) {
    return {{coding, 128, 96, 16, bigEndian}, nullptr};
}
CasePicture jpeg(const char* name) {
    return {{}, name};
}

struct TiffCase {
    const char* what;
    std::vector<CasePicture> pictures;
    std::vector<Part> parts;
    // Per picture: the pieces it comes back from (1: it was whole), or 0 where it must stay
    // incomplete.
    std::vector<std::size_t> pieces;
};

TEST(ReassemblyTiff, EveryTiffIsJoinedWhereDecodingProvesItNeverWrongly) {
    const std::vector<TiffCase> cases{
        {"Deflate, two pieces around random data",
         {tiff(TiffCoding::Deflate)},
         {piece(0, 0, 30), gap(Filler::Random, 5), piece(0, 30)},
         {2}},
        {"LZW, two pieces around zeros",
         {tiff(TiffCoding::Lzw)},
         {piece(0, 0, 21), gap(Filler::Zeros, 6), piece(0, 21)},
         {2}},
        {"LZW, two pieces around another picture",
         {tiff(TiffCoding::Lzw), jpeg("other.jpg")},
         {piece(0, 0, 25), whole(1), piece(0, 25)},
         {2, 1}},
        {"PackBits in reverse order around random data",
         {tiff(TiffCoding::PackBits)},
         {gap(Filler::Zeros, 2), piece(0, 33), gap(Filler::Random, 3), piece(0, 0, 33)},
         {2}},
        {"JPEG strips, two pieces around random data",
         {tiff(TiffCoding::Jpeg)},
         {piece(0, 0, 9), gap(Filler::Random, 4), piece(0, 9)},
         {2}},
        {"big-endian Deflate in reverse order around another picture",
         {tiff(TiffCoding::Deflate, true), jpeg("other.jpg")},
         {gap(Filler::Zeros, 2), piece(0, 40), whole(1), piece(0, 0, 40)},
         {2, 1}},
        // Deflate's checksums check every piece; the other codings' codes and counts are
        // trusted with two pieces at most.
        {"Deflate in three pieces around random data and zeros",
         {tiff(TiffCoding::Deflate)},
         {piece(0, 0, 20), gap(Filler::Random, 3), piece(0, 20, 45), gap(Filler::Zeros, 2),
          piece(0, 45)},
         {3}},
        {"LZW in three pieces",
         {tiff(TiffCoding::Lzw)},
         {piece(0, 0, 20), gap(Filler::Random, 3), piece(0, 20, 45), gap(Filler::Zeros, 2),
          piece(0, 45)},
         {0}},
        {"a JPEG and a Deflate TIFF interleaved in four pieces each",
         {jpeg("baseline_restart.jpg"), tiff(TiffCoding::Deflate)},
         interleaved(0, 1, 5, 14, 4),
         {4, 4}},
        // Nothing checks uncompressed strips: any bytes after the break continue them.
        {"uncompressed, in reverse order",
         {tiff(TiffCoding::None)},
         {gap(Filler::Zeros, 2), piece(0, 40), gap(Filler::Random, 3), piece(0, 0, 40)},
         {0}},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> pictures;
        for (const CasePicture& picture : c.pictures) {
            pictures.push_back(picture.jpeg != nullptr ? test::jpegFixture(picture.jpeg)
                                                       : test::tiffPicture(picture.layout));
        }
        test::expectSearchJoins(c.parts, pictures, c.pieces);
    }
}

}  // namespace
}  // namespace qvx
