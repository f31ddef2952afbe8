// One QApplication for a whole widget test program, offscreen unless the caller chose a
// platform. Linked into a test program as an object, it registers itself with GoogleTest.
#include <cerrno>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include "carving/thumbs/thumbnail.h"

namespace {

class QtApplication : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // Damaged pictures are what the tests feed the decoders; their complaints are noise.
        qvx::QuietDecoderWarnings();
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char* argv_[2] = {program_invocation_short_name, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const gApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
