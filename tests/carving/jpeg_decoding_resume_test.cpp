// A JPEG's decoding taken up again where its first bytes ran out must decide exactly as
// decoding the same bytes from the picture's start: a join is accepted on it.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "carving/jpeg_validation.h"
#include "jpeg_fixture_files.h"

namespace qvx {
namespace {

using test::Filler;
using test::jpegFixture;

constexpr std::size_t kSector = 512;

void expectSameTrail(const JpegDcTrail& resumed, const JpegDcTrail& fresh) {
    EXPECT_EQ(resumed.restartInterval, fresh.restartInterval);
    EXPECT_EQ(resumed.mcusPerLine, fresh.mcusPerLine);
    EXPECT_EQ(resumed.levels, fresh.levels);
    EXPECT_EQ(resumed.offsets, fresh.offsets);
}

void expectSameValidation(const JpegValidation& resumed, const JpegValidation& fresh) {
    EXPECT_EQ(resumed.valid, fresh.valid);
    EXPECT_EQ(resumed.ended, fresh.ended);
    EXPECT_EQ(resumed.decoded, fresh.decoded);
}

// The first `cut` bytes of a picture, then either the rest of it or a filler.
std::vector<std::byte> continued(const std::vector<std::byte>& whole, std::size_t cut,
                                 std::optional<Filler> filler) {
    if (!filler) {
        return whole;
    }
    return test::cutAndFilled(whole, cut, *filler);
}

// What decoding the first `cut` bytes and then `bytes` decides, against decoding `bytes` from
// the start.
void expectResumedAsFresh(const std::vector<std::byte>& bytes, std::size_t cut) {
    JpegDcTrail freshTrail;
    const JpegValidation fresh = validateJpeg(bytes, &freshTrail);
    JpegDecoding decoding;
    JpegDcTrail trail;
    const JpegValidation first = decoding.validate(ByteSpan(bytes).first(cut), &trail);
    // A code that spans the cut may fail only with the bytes after it.
    EXPECT_GE(first.valid, std::min(fresh.valid, cut));
    JpegDecoding branch = decoding;  // tried with this continuation only
    const JpegValidation resumed = branch.validate(bytes, &trail);
    expectSameValidation(resumed, fresh);
    expectSameTrail(trail, freshTrail);
}

TEST(JpegDecodingResume, TakenUpAgainItDecidesAsDecodingFromTheStart) {
    const std::vector<std::optional<Filler>> continuations = {std::nullopt, Filler::Zeros,
                                                              Filler::Random, Filler::OtherPicture};
    for (const char* name : {"baseline_420.jpg", "baseline_restart.jpg", "grayscale.jpg",
                             "restart_444.jpg", "progressive.jpg", "progressive_restart.jpg"}) {
        const auto whole = jpegFixture(name);
        // Sector boundaries, and cuts within a sector (the last 512-byte block cut short).
        for (std::size_t cut = kSector; cut < whole.size(); cut += cut % kSector == 0 ? 333 : 179) {
            for (const auto& filler : continuations) {
                SCOPED_TRACE(testing::Message() << name << " cut " << cut << " filler "
                                                << (filler ? static_cast<int>(*filler) : -1));
                expectResumedAsFresh(continued(whole, cut, filler), cut);
                // The filler from the start of the 512-byte block the first bytes end in: a
                // block of zeros that those bytes showed only in part.
                const std::size_t block = cut / kSector * kSector;
                if (filler && block != cut) {
                    expectResumedAsFresh(continued(whole, block, filler), cut);
                }
            }
        }
    }
}

// Where the entropy-coded data of each scan of a (sound) picture lies: from after its scan
// header to the marker that ends it.
std::vector<std::pair<std::size_t, std::size_t>> scanData(const std::vector<std::byte>& bytes) {
    std::vector<std::pair<std::size_t, std::size_t>> scans;
    const auto at = [&](std::size_t i) { return std::to_integer<int>(bytes[i]); };
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size() && at(pos) == 0xFF && at(pos + 1) != 0xD9) {
        const bool scan = at(pos + 1) == 0xDA;
        pos += 2 + static_cast<std::size_t>(at(pos + 2) << 8 | at(pos + 3));
        if (scan) {
            const std::size_t start = pos;
            while (pos + 1 < bytes.size() &&
                   (at(pos) != 0xFF || at(pos + 1) == 0x00 || (at(pos + 1) & 0xF8) == 0xD0)) {
                ++pos;
            }
            scans.emplace_back(start, pos);
        }
    }
    return scans;
}

TEST(JpegDecodingResume, EveryScanIsTakenUpWhereItRanOut) {
    for (const char* name :
         {"baseline_420.jpg", "baseline_restart.jpg", "restart_444.jpg", "progressive.jpg",
          "progressive_restart.jpg", "progressive_restart_q95.jpg"}) {
        SCOPED_TRACE(name);
        const auto whole = jpegFixture(name);
        const auto scans = scanData(whole);
        ASSERT_FALSE(scans.empty());
        std::size_t resumedInLaterScans = 0;
        for (std::size_t cut = kSector; cut < whole.size(); cut += kSector) {
            SCOPED_TRACE(cut);
            const auto scan = std::find_if(scans.begin(), scans.end(), [&](const auto& s) {
                return s.first + 16 < cut && cut < s.second;
            });
            if (scan == scans.end()) {
                continue;  // the bytes run out in a scan's first bytes, or between scans
            }
            JpegDecoding decoding;
            EXPECT_EQ(decoding.validate(ByteSpan(whole).first(cut)).valid, cut);
            // Taken up within the last sector or two before the cut, not from the start.
            EXPECT_GE(decoding.resumesAt(), scan->first);
            EXPECT_GT(decoding.resumesAt() + 2 * kSector, cut);
            EXPECT_LE(decoding.resumesAt(), cut);
            resumedInLaterScans += scan != scans.begin();
            // Run after run, each over more of the picture.
            JpegDecoding runs = decoding;
            if (cut + kSector < whole.size()) {
                EXPECT_EQ(runs.validate(ByteSpan(whole).first(cut + kSector)).valid, cut + kSector);
            }
            const JpegValidation all = runs.validate(whole);
            EXPECT_TRUE(all.ended);
            EXPECT_EQ(all.valid, whole.size());
        }
        // A progressive picture's bands and refinements, not only its first scan.
        EXPECT_EQ(resumedInLaterScans > 0, scans.size() > 1);
    }
}

// A decoding that ran over a picture's first piece and into what follows it, taken back to a
// few blocks before the break, decides on any continuation as decoding from the start.
TEST(JpegDecodingResume, TakenBackBeforeABreakItDecidesAsDecodingFromTheStart) {
    for (const char* name : {"baseline_420.jpg", "baseline_restart.jpg", "restart_444.jpg"}) {
        const auto whole = jpegFixture(name);
        for (std::size_t cut = 6 * kSector; cut + kSector < whole.size(); cut += 3 * kSector) {
            const auto broken = test::cutAndFilled(whole, cut, Filler::Random);
            JpegDecoding measured;
            JpegDcTrail measuredTrail;
            (void)measured.validate(broken, &measuredTrail);
            for (std::size_t back = 1; back <= 3; ++back) {
                SCOPED_TRACE(testing::Message() << name << " cut " << cut << " back " << back);
                const std::size_t size = cut - back * kSector;
                JpegDecoding decoding = measured;
                JpegDcTrail trail = measuredTrail;
                ASSERT_TRUE(decoding.rewind(size));
                EXPECT_LE(decoding.resumesAt(), size);
                EXPECT_GT(decoding.resumesAt() + 2 * kSector, size);
                (void)decoding.validate(ByteSpan(whole).first(size), &trail);
                for (const auto& bytes : {whole, broken}) {
                    JpegDecoding branch = decoding;
                    JpegDcTrail branchTrail = trail;
                    JpegDcTrail freshTrail;
                    expectSameValidation(branch.validate(bytes, &branchTrail),
                                         validateJpeg(bytes, &freshTrail));
                    expectSameTrail(branchTrail, freshTrail);
                }
            }
        }
    }
    // Further back than the points it keeps: it cannot.
    const auto whole = jpegFixture("restart_444.jpg");
    JpegDecoding decoding;
    (void)decoding.validate(whole.size() > 30 * kSector ? ByteSpan(whole).first(30 * kSector)
                                                        : ByteSpan(whole));
    EXPECT_FALSE(decoding.rewind(4 * kSector));
}

// A copy holds all it goes on with: the decoding it was copied from may be gone (its memory
// taken by other decodings) when the copy takes the picture up.
TEST(JpegDecodingResume, ACopyGoesOnAfterItsOriginalIsGone) {
    const auto whole = jpegFixture("baseline_420.jpg");
    const auto other = jpegFixture("restart_444.jpg");
    const std::size_t cut = 8 * kSector;
    auto original = std::make_unique<JpegDecoding>();
    (void)original->validate(ByteSpan(whole).first(cut));
    JpegDecoding copy = *original;
    original.reset();
    std::vector<std::unique_ptr<JpegDecoding>> others;
    for (int i = 0; i < 8; ++i) {
        others.push_back(std::make_unique<JpegDecoding>());
        (void)others.back()->validate(ByteSpan(other).first(cut));
    }
    ASSERT_GT(copy.resumesAt(), 0u);
    expectSameValidation(copy.validate(whole), validateJpeg(whole));
}

TEST(JpegDecodingResume, BytesThatDoNotContinueTheLastRunAreDecodedFromTheStart) {
    const auto whole = jpegFixture("baseline_420.jpg");
    const std::size_t cut = 8 * kSector;
    JpegDecoding decoding;
    (void)decoding.validate(ByteSpan(whole).first(cut));
    // Shorter bytes than the last run: not a continuation of it.
    const JpegValidation shorter = decoding.validate(ByteSpan(whole).first(cut - kSector));
    expectSameValidation(shorter, validateJpeg(ByteSpan(whole).first(cut - kSector)));
    // A trail asked for now, not before: the trail of the whole picture.
    (void)decoding.validate(ByteSpan(whole).first(cut));
    JpegDcTrail trail;
    JpegDcTrail freshTrail;
    expectSameValidation(decoding.validate(whole, &trail), validateJpeg(whole, &freshTrail));
    expectSameTrail(trail, freshTrail);
}

}  // namespace
}  // namespace qvx
