// Pictures written to an ext2 file system (1 KiB blocks): past its twelfth block, each file's
// data is interrupted by the indirect block that lists the blocks after it. The picture search
// gives every picture back byte for byte, the indirect block skipped.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "fixtures/disk_image.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "jpeg_fixture_files.h"
#include "reassembly_fixtures.h"

namespace qvx {
namespace {

using test::Bytes;

TEST(ReassemblyExt2, PicturesWithIndirectBlocksComeBackWhole) {
    QVX_SKIP_UNLESS_TOOL("mke2fs");
    QVX_SKIP_UNLESS_TOOL("debugfs");
    const test::TempDir dir;
    const auto image = test::makeImage(dir / "ext2.img", std::uint64_t{4} << 20);
    ASSERT_EQ(test::runProgram({"mke2fs", "-q", "-F", "-t", "ext2", "-b", "1024", image.string()})
                  .exitCode,
              0);
    const std::vector<std::string> names{"baseline_q95.jpg", "baseline_422.jpg",
                                         "progressive_q96.jpg", "baseline_restart.jpg",
                                         "baseline_420.jpg"};
    std::vector<Bytes> pictures;
    for (const std::string& name : names) {
        pictures.push_back(test::jpegFixture(name));
        ASSERT_GT(pictures.back().size(), 12u * 1024) << name << " needs an indirect block";
        const std::string source = std::string(QVX_SOURCE_DIR) + "/tests/carving/fixtures/" + name;
        const auto run = test::runProgram(
            {"debugfs", "-w", "-R", "write " + source + " " + name, image.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    test::ImageSource source(image);
    SignatureTable table;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, table));
    test::RecordingSink sink;
    runPictureSearch(source, {0, source.sectorCount()}, table, nullptr, sink, silentObserver());

    std::size_t recovered = 0;
    for (const FinishedPicture& found : sink.pictures) {
        const Bytes kept = test::kept(found);
        const bool known = std::find(pictures.begin(), pictures.end(), kept) != pictures.end();
        EXPECT_TRUE(!found.complete || known) << "wrongly joined: " << found.name;
        recovered += found.complete && known ? 1 : 0;
    }
    EXPECT_EQ(recovered, pictures.size());
}

}  // namespace
}  // namespace qvx
