// How an engine step reports while it runs on a worker thread.
//
// The wizard turns these calls into queued Qt signals, the CLI into a progress line on
// stderr, tests into recorded values. Every call comes from the thread that runs the step;
// implementations must not block it for long and must not call back into the engine.
#pragma once

#include <string_view>

namespace qvx {

// The text fields of the window that an engine step writes.
enum class TextField {
    ProgressLabel,     // the line above the progress bar ("Sectors  n of m")
    SearchModeLabel,   // the line under the progress bar (which procedure runs)
    DirectoriesFound,  // counter value
    BootSectorsFound,  // counter value
    StatusLine,        // the guidance line at the bottom of the window
};

class EngineObserver {
  public:
    virtual ~EngineObserver() = default;
    virtual void onText(TextField /*field*/, std::string_view /*text*/) {}
    // percent is 0..100; barText is the text the progress bar paints before its percentage.
    virtual void onProgress(int /*percent*/, std::string_view /*barText*/) {}
};

// For callers that want no reports.
inline EngineObserver& silentObserver() {
    static EngineObserver observer;
    return observer;
}

}  // namespace qvx
