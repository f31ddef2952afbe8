// The demo memory card (scripts/make-demo-card): built the same every time, and every picture
// whose bytes still lie in one piece on it comes back byte for byte, deleted and
// formatted-away ones included.
#include <gtest/gtest.h>

#include "fixtures/read_file.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "realdata/realdata_support.h"

namespace qvx::test {
namespace {

const std::filesystem::path kDemo = QVX_BINARY_DIR "/demo";

TEST(DemoCard, IsTheSameImageEveryTimeItIsBuilt) {
    TempDir again;
    const ProgramRun build =
        runProgram({QVX_SOURCE_DIR "/scripts/make-demo-card", QVX_RUNTIME_DIR "/qvx-demo-pictures",
                    again.path().string()});
    ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
    EXPECT_EQ(sha256OfFile(again / "demo-card.img"), sha256OfFile(kDemo / "demo-card.img"));
    EXPECT_EQ(readFile(again / "answer-key.tsv"), readFile(kDemo / "answer-key.tsv"));
}

TEST(DemoCard, CarvingSavesEveryWholePictureByteForByte) {
    const std::vector<AnswerKeyRow> key = readAnswerKey(kDemo / "answer-key.tsv");
    TempDir out;
    // BMP and WebP are in the thorough table only.
    const ProgramRun carve =
        carveAndSave(kDemo / "demo-card.img", out / "saved", {"--thorough", "--no-thumbnails"});
    ASSERT_EQ(carve.exitCode, 0) << carve.out << carve.err;
    const std::set<std::string> saved = hashesOfFilesIn(out / "saved");
    // No picture is saved twice: not a thumbnail as a picture of its own, not the Thorough
    // pass's copy of what the General pass found.
    const auto files = static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(out / "saved"), std::filesystem::directory_iterator()));
    EXPECT_EQ(saved.size(), files) << "the same bytes were saved under two names";

    int whole = 0;
    for (const AnswerKeyRow& picture : key) {
        if (picture.expected != "whole") {
            continue;
        }
        ++whole;
        EXPECT_TRUE(saved.contains(picture.sha256))
            << picture.name << " (" << picture.fate << ", at sector " << picture.firstSector
            << ") was not saved byte for byte";
    }
    // The card holds deleted, formatted-away and current pictures of every type, thumbnails on
    // sector boundaries, loose signatures inside a photo, and RAWs with inner headers.
    EXPECT_GE(whole, 24);
}

}  // namespace
}  // namespace qvx::test
