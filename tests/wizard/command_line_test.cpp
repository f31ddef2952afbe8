// qvx-gui --help and --version answer on a terminal where no display can be opened.
#include <gtest/gtest.h>

#include "fixtures/run_program.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

TEST(WizardCommandLine, HelpAndVersionNeedNoDisplay) {
    struct Case {
        const char* option;
        const char* says;
    };
    const Case cases[] = {{"--help", "--image <FILE>"}, {"--version", texts::kAppTitle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const auto run =
            test::runProgram({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                              "QT_QPA_PLATFORM", QVX_RUNTIME_DIR "/qvx-gui", c.option});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace qvx
