// Ctrl-C (SIGINT) and SIGTERM ask the running command to stop, through a stop token its
// engine steps already check: the step ends at its next check and keeps what it found, and
// the command still prints what it has. A second Ctrl-C ends the program at once.
#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

namespace qvx::cli {

// Whether a Ctrl-C or SIGTERM asked any command of this process to stop.
bool stopSignalReceived();

// Installed for the duration of one long command; the previous handlers come back when it
// goes away. One at a time.
class InterruptStop {
  public:
    InterruptStop();
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    std::stop_token token() const { return stop_.get_token(); }
    // For a command that ends its search itself (a picture that cannot be saved).
    void requestStop() { stop_.request_stop(); }
    // Whether a signal asked for the stop.
    bool interrupted() const { return interrupted_.load(); }

  private:
    void watch();

    std::stop_source stop_;
    std::atomic<bool> interrupted_{false};
    int wakeRead_ = -1;
    std::thread watcher_;
};

}  // namespace qvx::cli
