/*
 * A signal handler sets a process-wide flag, and a progress observer checks that flag on every
 * report, turns it into a stop request, and then passes the report on to the progress line. The
 * flag is never cleared.
 */
#include "cli/interrupt_stop.h"

#include <atomic>

namespace qvx::cli {

namespace {

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int /*signal*/) {
    interrupted.store(true);
}

}  // namespace

InterruptHandler::InterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // SA_RESETHAND restores the default action after the first signal, so a second Ctrl-C ends the
    // program.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptHandler::~InterruptHandler() {
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
}

void StoppableProgress::onText(TextField field, std::string_view text) {
    checkInterrupt();
    line_.onText(field, text);
}

void StoppableProgress::onProgress(int percent, std::string_view barText) {
    checkInterrupt();
    line_.onProgress(percent, barText);
}

void StoppableProgress::checkInterrupt() {
    if (interrupted.load()) {
        stop_.request_stop();
    }
}

}  // namespace qvx::cli
