// Pictures (JPEG, PNG, GIF) stored in two to ten pieces, in reverse order, and two pictures
// whose pieces alternate: every picture comes back byte for byte or stays incomplete, and no
// picture the search calls complete differs from one that was stored.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;
using test::Filler;
using test::fillerBytes;
using test::gap;
using test::interleaved;
using test::jpegFixture;
using test::Part;
using test::piece;
using test::whole;

struct PiecesCase {
    const char* what;
    std::vector<const char*> pictures;
    std::vector<Part> parts;
    // Per picture: the pieces it comes back from (1: it was whole), or 0 where it must stay
    // incomplete.
    std::vector<std::size_t> pieces;
};

TEST(ReassemblyPieces, EveryPictureIsRecoveredOrLeftIncompleteNeverJoinedWrongly) {
    const std::vector<PiecesCase> cases{
        {"three pieces, random data and zeros between",
         {"baseline_restart.jpg"},
         {piece(0, 0, 6), gap(Filler::Random, 3), piece(0, 6, 14), gap(Filler::Zeros, 5),
          piece(0, 14)},
         {3}},
        // Only the count of all MCUs would check the joins: two pieces at most.
        {"three pieces without restart markers",
         {"baseline_420.jpg"},
         {piece(0, 0, 6), gap(Filler::Random, 3), piece(0, 6, 14), gap(Filler::Zeros, 5),
          piece(0, 14)},
         {0}},
        {"reverse order around another picture",
         {"baseline_restart.jpg", "other.jpg"},
         {gap(Filler::Zeros, 2), piece(0, 17), whole(1), piece(0, 0, 17)},
         {2, 1}},
        {"reverse order, pieces side by side",
         {"progressive.jpg"},
         {gap(Filler::Random, 4), piece(0, 9), piece(0, 0, 9)},
         {2}},
        {"progressive in four pieces around pictures and random data",
         {"progressive_restart.jpg", "grayscale.jpg", "other.jpg"},
         {piece(0, 0, 3), whole(1), piece(0, 3, 8), gap(Filler::Random, 6), piece(0, 8, 12),
          whole(2), piece(0, 12)},
         {4, 1, 1}},
        {"PNG in three pieces around zeros and random data",
         {"plain.png"},
         {piece(0, 0, 20), gap(Filler::Zeros, 4), piece(0, 20, 41), gap(Filler::Random, 5),
          piece(0, 41)},
         {3}},
        {"PNG in reverse order, interlaced",
         {"interlaced.png"},
         {gap(Filler::Zeros, 3), piece(0, 15), gap(Filler::Random, 2), piece(0, 0, 15)},
         {2}},
        // (A picture starting inside a GIF sub-block's declared length is taken for part of
        // the GIF by the pass: zeros end its blocks first.)
        {"GIF in two pieces around zeros and another picture",
         {"frames.gif", "other.jpg"},
         {piece(0, 0, 9), gap(Filler::Zeros, 1), whole(1), piece(0, 9)},
         {2, 1}},
        {"GIF in reverse order around random data",
         {"frames.gif"},
         {gap(Filler::Zeros, 2), piece(0, 14), gap(Filler::Random, 3), piece(0, 0, 14)},
         {2}},
        // Only the count of all pixels checks a chain: two pieces at most.
        {"GIF in three pieces",
         {"frames.gif"},
         {piece(0, 0, 6), gap(Filler::Random, 2), piece(0, 6, 15), gap(Filler::Zeros, 2),
          piece(0, 15)},
         {0}},
        // (A picture starting inside a PNG chunk's declared length is taken for part of the
        // PNG by the pass: the JPEG comes first.)
        {"JPEG and PNG interleaved in six pieces each",
         {"interlaced.png", "baseline_restart.jpg"},
         interleaved(1, 0, 7, 7, 6),
         {6, 6}},
        {"two pictures interleaved in eight pieces each",
         {"baseline_restart.jpg", "progressive_restart.jpg"},
         interleaved(0, 1, 5, 2, 8),
         {8, 8}},
        {"two pictures with the same tables, no restart markers, interleaved",
         {"baseline_420.jpg", "other.jpg"},
         interleaved(0, 1, 6, 3, 4),
         {0, 0}},
        {"two pictures interleaved in ten pieces each",
         {"baseline_restart.jpg", "progressive.jpg"},
         interleaved(0, 1, 4, 2, 10),
         {10, 0}},
    };
    for (const PiecesCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> pictures;
        for (const char* name : c.pictures) {
            pictures.push_back(jpegFixture(name));
        }
        test::expectSearchJoins(c.parts, pictures, c.pieces);
    }
}

}  // namespace
}  // namespace qvx
