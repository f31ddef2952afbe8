// One QApplication for the whole test program, offscreen unless the caller chose a platform.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "carving/thumbs/thumbnail.h"

namespace {

class WizardApplication : public ::testing::Environment {
  public:
    void SetUp() override {
        // Only an empty platform becomes offscreen, and it is set before the QApplication that
        // reads it is built.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
        qvx::QuietDecoderWarnings();
    }
    void TearDown() override { app_.reset(); }

  private:
    // Members, since QApplication keeps using argc and argv while it lives; program_ holds the
    // 11-character name and its terminator.
    int argc_ = 1;
    char program_[12] = "test_wizard";
    char* argv_[2] = {program_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] auto* const gApplication =
    ::testing::AddGlobalTestEnvironment(new WizardApplication);

}  // namespace
