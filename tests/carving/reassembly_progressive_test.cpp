// A progressive JPEG broken in a later scan (a band or a refinement that reads which
// coefficients the scans before made nonzero) is joined with its decoding taken up at each
// break: every continuation tried is decoded from the break, not from the picture's start.
#include <vector>

#include <gtest/gtest.h>

#include "carving/reassembly.h"
#include "core/memory_sector_source.h"
#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;
using test::DiskLayout;
using test::jpegFixture;
using test::slice;

TEST(ReassemblyProgressive, LaterScansAreDecodedOnFromEachBreak) {
    // 49 sectors in ten scans; the breaks lie in its sixth scan (an AC band) and in its last.
    const Bytes a = jpegFixture("progressive_restart_q95.jpg");
    const std::size_t cuts[] = {20 * kSectorSize, 40 * kSectorSize};
    // Another progressive picture's last scan: coded data that decodes for a while with any
    // tables, placed where it is tried first after each break.
    const Bytes b = jpegFixture("progressive_restart.jpg");
    const Bytes wrong = slice(b, 9 * kSectorSize, 15 * kSectorSize);

    DiskLayout layout;
    const std::uint64_t first = layout.add(slice(a, 0, cuts[0]));
    layout.add(wrong);
    const std::uint64_t second = layout.add(slice(a, cuts[0], cuts[1]));
    layout.add(wrong);
    const std::uint64_t third = layout.add(slice(a, cuts[1], a.size()));
    layout.add(Bytes(8 * kSectorSize, std::byte{0}));
    MemorySectorSource source(layout.bytes());
    const Bytes collected = slice(layout.bytes(), 0, cuts[0]);

    // A dozen joins are tried. Decoded from the picture's start, they cost about 16 times its
    // size (counted as the search counts: the bytes given past where a decoding resumes);
    // taken up at their breaks, about 4 times.
    ReassemblyLimits limits = kReassemblyLimits;
    limits.decodedBytesPerPicture = 6 * a.size();
    const auto joined = joinAcrossGaps(collected, first, sectorFetch(source), limits);
    ASSERT_TRUE(joined);
    EXPECT_EQ(slice(joined->bytes, 0, joined->length), a);
    ASSERT_EQ(joined->pieces.size(), 3u);
    EXPECT_EQ(joined->pieces[0].firstSector, first);
    EXPECT_EQ(joined->pieces[1].firstSector, second);
    EXPECT_EQ(joined->pieces[2].firstSector, third);
    EXPECT_EQ(joined->pieces[2].length, a.size() - cuts[1]);
}

}  // namespace
}  // namespace qvx
