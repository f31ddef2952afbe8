// The demo memory card (scripts/make-demo-card) is built the same every time.
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "realdata/realdata_support.h"

namespace qvx::test {
namespace {

const std::filesystem::path kDemo = QVX_BINARY_DIR "/demo";

TEST(DemoCard, IsTheSameImageEveryTimeItIsBuilt) {
    TempDir again;
    const ProgramRun build = runProgram(QVX_SOURCE_DIR "/scripts/make-demo-card",
                                        {QVX_RUNTIME_DIR "/qvx-demo-pictures", again.path()});
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_EQ(sha256OfFile(again / "demo-card.img"), sha256OfFile(kDemo / "demo-card.img"));
    EXPECT_EQ(readFile(again / "answer-key.tsv"), readFile(kDemo / "answer-key.tsv"));
}

}  // namespace
}  // namespace qvx::test
