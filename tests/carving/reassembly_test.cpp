// JPEGs split in two at a sector boundary, with something else between the pieces: the picture
// search must give each back byte for byte, or keep it incomplete; never joined wrongly.
#include "carving/reassembly.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/picture_end.h"
#include "core/memory_sector_source.h"
#include "fixtures/faulty_source.h"
#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;
using test::carve;
using test::DiskLayout;
using test::Filler;
using test::fillerBytes;
using test::jpegFixture;
using test::kept;
using test::pictureAt;
using test::slice;

struct GapCase {
    const char* picture;
    std::size_t cutSectors;  // sectors of the first piece
    std::vector<Bytes> gap;  // what lies between the pieces, part by part
    const char* what;
};

// The first piece, the gap, the second piece, then zeros; the picture comes back whole, in
// two pieces where they lie, and every picture of the gap stays as it was.
TEST(Reassembly, JpegSplitAroundAGapIsJoinedByteForByte) {
    const Bytes other = jpegFixture("other.jpg");
    const Bytes gray = jpegFixture("grayscale.jpg");
    const std::vector<GapCase> cases{
        {"baseline_420.jpg", 9, {other}, "another whole picture"},
        {"baseline_420.jpg", 3, {other, gray}, "two whole pictures"},
        {"baseline_restart.jpg", 20, {other}, "a whole picture, restart markers"},
        {"baseline_420.jpg", 12, {fillerBytes(Filler::Random, 7 * kSectorSize, 1)}, "random data"},
        {"baseline_restart.jpg", 5, {fillerBytes(Filler::Zeros, 5 * kSectorSize, 0)}, "zeros"},
        {"progressive.jpg", 7, {other}, "a whole picture, progressive"},
        {"progressive_restart.jpg",
         4,
         {fillerBytes(Filler::Random, 9 * kSectorSize, 5)},
         "random data, progressive with restart markers"},
        {"grayscale.jpg",
         2,
         {fillerBytes(Filler::Random, 3 * kSectorSize, 2)},
         "random data, grayscale"},
        // Its rows before the break are mostly sky, which changes little from row to row; the
        // rows on both sides of the break are meadow.
        {"sky_meadow.jpg", 12, {other}, "a whole picture, the break in the rough part"},
    };
    for (const bool thorough : {false, true}) {
        for (const GapCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (thorough ? ", thorough" : ""));
            const Bytes whole = jpegFixture(c.picture);
            const std::size_t cut = c.cutSectors * kSectorSize;
            ASSERT_LT(cut, whole.size());
            DiskLayout layout;
            layout.add(Bytes(4 * kSectorSize, std::byte{0}));
            const std::uint64_t first = layout.add(slice(whole, 0, cut));
            std::vector<std::uint64_t> gapStarts;
            for (const Bytes& part : c.gap) {
                gapStarts.push_back(layout.add(part));
            }
            const std::uint64_t second = layout.add(slice(whole, cut, whole.size()));
            layout.add(Bytes(8 * kSectorSize, std::byte{0}));

            const auto pictures = carve(layout.bytes(), thorough);
            const FinishedPicture* joined = pictureAt(pictures, first);
            ASSERT_NE(joined, nullptr);
            EXPECT_TRUE(joined->complete);
            EXPECT_EQ(kept(*joined), whole);
            ASSERT_EQ(joined->pieces.size(), 2u);
            EXPECT_EQ(joined->pieces[0].firstSector, first);
            EXPECT_EQ(joined->pieces[0].length, cut);
            EXPECT_EQ(joined->pieces[1].firstSector, second);
            EXPECT_EQ(joined->pieces[1].length, whole.size() - cut);
            for (std::size_t i = 0; i < c.gap.size(); ++i) {
                if (const FinishedPicture* inGap = pictureAt(pictures, gapStarts[i])) {
                    EXPECT_TRUE(inGap->pieces.empty());
                    EXPECT_EQ(kept(*inGap), c.gap[i]);
                }
            }
        }
    }
}

// No continuation of the picture lies within reach: it stays cut where decoding fails and
// incomplete, however much of another picture's data follows.
TEST(Reassembly, PictureWithoutItsContinuationStaysIncomplete) {
    const Bytes a = jpegFixture("baseline_420.jpg");
    const Bytes b = jpegFixture("baseline_restart.jpg");
    const Bytes other = jpegFixture("other.jpg");
    const std::size_t cut = 5 * kSectorSize;
    struct Case {
        std::vector<Bytes> before;  // what precedes the first piece of `a`
        std::vector<Bytes> after;   // what follows it
        const char* what;
    };
    const std::vector<Case> cases{
        {{}, {fillerBytes(Filler::Zeros, 40 * kSectorSize, 0)}, "zeros"},
        {{}, {fillerBytes(Filler::Random, 40 * kSectorSize, 3)}, "random data"},
        {{}, {other, slice(b, 6 * kSectorSize, b.size())}, "another picture's second piece"},
        {{},
         {other, slice(a, cut, a.size() - kSectorSize)},
         "its own continuation, missing its last sector"},
        {{},
         {fillerBytes(Filler::Zeros, 3 * kSectorSize, 0),
          slice(a, cut + 2 * kSectorSize, a.size())},
         "zeros, then its end without the sectors between"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskLayout layout;
        for (const Bytes& part : c.before) {
            layout.add(part);
        }
        const std::uint64_t first = layout.add(slice(a, 0, cut));
        for (const Bytes& part : c.after) {
            layout.add(part);
        }
        layout.add(Bytes(8 * kSectorSize, std::byte{0}));
        const auto pictures = carve(layout.bytes(), false);
        const FinishedPicture* picture = pictureAt(pictures, first);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->complete);
        EXPECT_TRUE(picture->pieces.empty());
        EXPECT_GE(picture->length.value_or(0), cut - kSectorSize);
        EXPECT_LE(picture->length.value_or(0), cut + kSectorSize);
    }
}

// Only decoding tells a picture's first piece followed by another picture's last piece from a
// whole picture: the segment walk runs on to that piece's end marker. A picture after one that
// broke is decoded unless every broken picture's pieces are known and none lies in it. Here
// the broken one before it could not be joined: its pieces may be anywhere near.
TEST(Reassembly, PictureAfterOneThatCouldNotBeJoinedIsDecoded) {
    const Bytes unjoined = jpegFixture("baseline_420.jpg");
    const Bytes a = jpegFixture("baseline_restart.jpg");
    const Bytes other = jpegFixture("restart_q93.jpg");
    const Bytes firstPiece = slice(a, 0, 6 * kSectorSize);
    const Bytes otherEnd = slice(other, 6 * kSectorSize, other.size());
    Bytes fooling = firstPiece;
    fooling.insert(fooling.end(), otherEnd.begin(), otherEnd.end());
    ASSERT_TRUE(walkJpeg(fooling).end.has_value());

    DiskLayout layout;
    layout.add(Bytes(4 * kSectorSize, std::byte{0}));
    layout.add(slice(unjoined, 0, 5 * kSectorSize));
    const std::uint64_t first = layout.add(firstPiece);
    layout.add(otherEnd);
    layout.add(Bytes(8 * kSectorSize, std::byte{0}));
    const auto pictures = carve(layout.bytes(), false);
    const FinishedPicture* picture = pictureAt(pictures, first);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->complete);
    EXPECT_LE(picture->length.value_or(0), firstPiece.size() + kSectorSize);
}

// The limits bound the search: a continuation further away than the gap allows, or than the
// tries or the decoding allowed reach, is not found.
TEST(Reassembly, ContinuationBeyondTheLimitsIsNotSearched) {
    const Bytes a = jpegFixture("baseline_420.jpg");
    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, 4 * kSectorSize));
    // Another picture's coded data, without its header: every sector of it may be a
    // continuation, and is decoded as one.
    const Bytes b = jpegFixture("baseline_restart.jpg");
    layout.add(slice(b, 2 * kSectorSize, 12 * kSectorSize));
    layout.add(slice(a, 4 * kSectorSize, a.size()));
    MemorySectorSource source(layout.bytes());
    const Bytes& collected = layout.bytes();  // no signature after the first: all of it
    ReassemblyLimits near = kReassemblyLimits;
    near.searchSectors = 8;
    ReassemblyLimits fewTries = kReassemblyLimits;
    fewTries.triesPerPicture = 8;
    ReassemblyLimits littleDecoding = kReassemblyLimits;
    // The first piece's validation counts all it was given; each continuation is decoded from
    // its break, so a little more than that allows only the first tries.
    littleDecoding.decodedBytesPerPicture = collected.size() + 4 * kSectorSize;
    for (const ReassemblyLimits& limits : {near, fewTries, littleDecoding}) {
        EXPECT_FALSE(joinAcrossGaps(collected, first, sectorFetch(source), limits));
    }
    const auto joined = joinAcrossGaps(collected, first, sectorFetch(source));
    ASSERT_TRUE(joined);
    EXPECT_EQ(slice(joined->bytes, 0, joined->length), a);
}

// The pass's decoding of a broken picture is taken up by its join a few blocks before the
// break: the first piece is not decoded again from its start. Its decoding is kept for that
// picture only.
TEST(Reassembly, ThePassDecodingOfABrokenPictureIsTakenUpByItsJoin) {
    const Bytes a = jpegFixture("restart_444.jpg");
    const Bytes other = jpegFixture("other.jpg");
    const std::size_t cut = 48 * kSectorSize;
    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, cut));
    layout.add(other);
    layout.add(slice(a, cut, a.size()));
    MemorySectorSource source(layout.bytes());
    // As the pass collects it: up to the next picture's first sector.
    const Bytes collected = slice(layout.bytes(), 0, cut);
    // Enough for the search up to its join (about half the picture), not for the first piece
    // decoded once more besides.
    ReassemblyLimits limits = kReassemblyLimits;
    limits.decodedBytesPerPicture = a.size();
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "pass decoding kept" : "none kept");
        MeasuredJpeg measured;
        const JpegValidation v = measured.measure(kept ? first : first + 1, collected);
        ASSERT_EQ(v.valid, cut);
        ASSERT_FALSE(v.ended);
        Reassembler reassembler(sectorFetch(source), {}, limits);
        const auto joined = reassembler.join(collected, first, v.valid, &measured);
        ASSERT_EQ(joined.has_value(), kept);
        if (kept) {
            EXPECT_EQ(slice(joined->bytes, 0, joined->length), a);
        }
    }
}

// A picture after a break that the search decoded only as far as it searched is taken up from
// there when the pass measures it: it is not decoded from its start again.
TEST(Reassembly, APictureThatTheSearchDecodedInPartIsTakenUpByThePass) {
    const Bytes a = jpegFixture("baseline_restart.jpg");
    const Bytes after = jpegFixture("restart_444.jpg");
    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, 6 * kSectorSize));
    const std::uint64_t next = layout.add(after);
    layout.add(Bytes(8 * kSectorSize, std::byte{0}));
    MemorySectorSource source(layout.bytes());
    ReassemblyLimits limits = kReassemblyLimits;
    limits.searchSectors = 16;
    Reassembler reassembler(sectorFetch(source), {}, limits);
    ASSERT_FALSE(reassembler.join(slice(layout.bytes(), 0, 6 * kSectorSize), first));
    EXPECT_FALSE(reassembler.wholeLength(next));
    const JpegDecodingSoFar* soFar = reassembler.decodingSoFar(next);
    ASSERT_NE(soFar, nullptr);
    EXPECT_GT(soFar->decoding.resumesAt(), 8 * kSectorSize);

    MeasuredJpeg measured;
    const JpegValidation v = measured.measure(next, after, soFar);
    EXPECT_TRUE(v.ended);
    EXPECT_EQ(v.valid, after.size());
}

// A whole picture in the gap is walked to its end however far the blocks are searched one by
// one: the block after it is tried first. Walked no further than its own limit.
TEST(Reassembly, WholePictureInTheGapIsWalkedFurtherThanBlocksAreSearched) {
    const Bytes a = jpegFixture("baseline_restart.jpg");
    const Bytes other = jpegFixture("other.jpg");
    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, 6 * kSectorSize));
    layout.add(other);
    layout.add(slice(a, 6 * kSectorSize, a.size()));
    MemorySectorSource source(layout.bytes());
    const Bytes collected = slice(layout.bytes(), 0, 6 * kSectorSize);
    ReassemblyLimits blocksNearby = kReassemblyLimits;
    blocksNearby.searchSectors = 4;
    const auto joined = joinAcrossGaps(collected, first, sectorFetch(source), blocksNearby);
    ASSERT_TRUE(joined);
    EXPECT_EQ(slice(joined->bytes, 0, joined->length), a);
    ReassemblyLimits picturesNearby = blocksNearby;
    picturesNearby.picturesGapSectors = 4;
    EXPECT_FALSE(joinAcrossGaps(collected, first, sectorFetch(source), picturesNearby));
}

// A camera that filled a gap first goes on after the last picture it wrote: the continuation
// follows more whole pictures than the blocks nearby hold, and a sector that is no picture (a
// folder's entries) lies between two of them.
TEST(Reassembly, ContinuationAfterManyWholePicturesIsFound) {
    const Bytes a = jpegFixture("baseline_restart.jpg");
    // A folder's sector: one short-name entry, then zeros.
    Bytes folder(kSectorSize, std::byte{0});
    const std::string entry = "IMG_0105JPG ";
    std::transform(entry.begin(), entry.end(), folder.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, 6 * kSectorSize));
    for (const char* name : {"other.jpg", "grayscale.jpg", "baseline_420.jpg", "plain.png",
                             "progressive.jpg", "baseline_q95.jpg"}) {
        layout.add(jpegFixture(name));
        if (std::string(name) == "grayscale.jpg") {
            layout.add(folder);
        }
    }
    layout.add(slice(a, 6 * kSectorSize, a.size()));
    MemorySectorSource source(layout.bytes());
    ReassemblyLimits blocksNearby = kReassemblyLimits;
    blocksNearby.searchSectors = 4;
    const auto joined = joinAcrossGaps(slice(layout.bytes(), 0, 6 * kSectorSize), first,
                                       sectorFetch(source), blocksNearby);
    ASSERT_TRUE(joined);
    EXPECT_EQ(slice(joined->bytes, 0, joined->length), a);
}

// The search covers the range the user chose and nothing outside it: a continuation just past
// its end, or just before its start, is not taken (it belongs to another search, another
// partition), though the same disk searched whole gives the picture back.
TEST(Reassembly, ContinuationOutsideTheRangeIsNotTaken) {
    const Bytes a = jpegFixture("baseline_restart.jpg");
    const Bytes other = jpegFixture("other.jpg");
    struct Case {
        bool reverse;
        const char* what;
    };
    for (const Case& c : {Case{false, "continuation after the range"},
                          Case{true, "continuation before the range"}}) {
        SCOPED_TRACE(c.what);
        DiskLayout layout;
        std::uint64_t first = 0;
        std::uint64_t boundary = 0;  // where the range starts or ends
        if (c.reverse) {
            layout.add(slice(a, 6 * kSectorSize, a.size()));
            boundary = layout.add(other);
            first = layout.add(slice(a, 0, 6 * kSectorSize));
        } else {
            first = layout.add(slice(a, 0, 6 * kSectorSize));
            layout.add(other);
            boundary = layout.add(slice(a, 6 * kSectorSize, a.size()));
        }
        layout.add(Bytes(8 * kSectorSize, std::byte{0}));
        const Bytes& disk = layout.bytes();
        const std::uint64_t sectors = disk.size() / kSectorSize;
        const SectorRange range =
            c.reverse ? SectorRange{boundary, sectors} : SectorRange{0, boundary};
        for (const bool whole : {true, false}) {
            MemorySectorSource source(disk);
            test::RecordingSink sink;
            SignatureTable table;
            ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, table));
            runPictureSearch(source, whole ? SectorRange{0, sectors} : range, table, nullptr, sink,
                             silentObserver());
            const FinishedPicture* picture = pictureAt(sink.pictures, first);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->complete, whole);
            EXPECT_EQ(kept(*picture) == a, whole);
        }
    }
}

// A join is never proven across a sector that could not be read: the reader stops before it,
// and the picture whose second piece holds such a sector stays incomplete.
TEST(Reassembly, UnreadableSectorEndsTheContinuation) {
    const Bytes a = jpegFixture("baseline_restart.jpg");
    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, 6 * kSectorSize));
    layout.add(jpegFixture("other.jpg"));
    const std::uint64_t second = layout.add(slice(a, 6 * kSectorSize, a.size()));
    layout.add(Bytes(8 * kSectorSize, std::byte{0}));
    MemorySectorSource disk(layout.bytes());
    test::FaultySource source(disk);
    source.unreadable(second + 1);

    const std::vector<std::byte> read = fetchSectors(sectorFetch(source), second, 4);
    ASSERT_EQ(read.size(), kSectorSize);
    EXPECT_TRUE(std::equal(read.begin(), read.end(),
                           layout.bytes().begin() + static_cast<long>(second * kSectorSize)));

    test::RecordingSink sink;
    SignatureTable table;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, table));
    runPictureSearch(source, SectorRange{0, disk.sectorCount()}, table, nullptr, sink,
                     silentObserver());
    const FinishedPicture* picture = pictureAt(sink.pictures, first);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->complete);
}

}  // namespace
}  // namespace qvx
