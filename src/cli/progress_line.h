// The CLI's progress report: one line on stderr, rewritten in place on a terminal and
// printed at most once a second otherwise (logs stay readable).
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "core/engine_observer.h"

namespace qvx::cli {

class ProgressLine final : public EngineObserver {
  public:
    ProgressLine();
    ~ProgressLine() override;

    void onText(TextField field, std::string_view text) override;
    void onProgress(int percent, std::string_view barText) override;

    // Extra text shown at the end of the line (e.g. "12 pictures").
    void setSuffix(std::string suffix);
    // Ends the line so that later output starts on a fresh one.
    void finish();

  private:
    void redraw(bool force);

    std::mutex mutex_;
    bool terminal_;
    bool dirty_ = false;
    std::string label_;
    std::string suffix_;
    int percent_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
    std::size_t lastWidth_ = 0;
};

}  // namespace qvx::cli
