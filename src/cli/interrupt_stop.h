// Ctrl-C (or SIGTERM) asks a running search to stop: it ends at its next check and keeps what
// it found. The handler only sets a flag (all a signal handler may safely do); the observer,
// called by the engine between windows, clusters and folders, turns it into a stop request.
#pragma once

#include <signal.h>

#include <stop_token>
#include <string_view>

#include "cli/progress_line.h"
#include "core/engine_observer.h"

namespace qvx::cli {

// Catches SIGINT and SIGTERM while it lives; a second Ctrl-C ends the program at once.
class InterruptHandler {
  public:
    InterruptHandler();
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;

  private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// Forwards reports to the progress line and requests `stop` once an interrupt arrived.
class StoppableProgress final : public EngineObserver {
  public:
    StoppableProgress(ProgressLine& line, std::stop_source& stop) : line_(line), stop_(stop) {}
    void onText(TextField field, std::string_view text) override;
    void onProgress(int percent, std::string_view barText) override;

  private:
    void checkInterrupt();
    ProgressLine& line_;
    std::stop_source& stop_;
};

}  // namespace qvx::cli
