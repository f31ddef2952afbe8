#include "cli/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qvx::cli {

namespace {

// A signal handler may do little: it writes one byte into a pipe, and a thread that waits on
// the pipe turns it into a stop request (which takes locks and runs callbacks). The write end
// is global because the handler can reach nothing else.
volatile sig_atomic_t wakeWrite = -1;
constexpr char kSignalled = 's';
constexpr char kFinished = 'f';

std::atomic<bool> signalReceived{false};

struct sigaction previousInt {};
struct sigaction previousTerm {};

extern "C" void onInterrupt(int /*signal*/) {
    const int savedErrno = errno;
    const char byte = kSignalled;
    (void)!::write(wakeWrite, &byte, 1);
    errno = savedErrno;
}

void writeByte(int fd, char byte) {
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool stopSignalReceived() {
    return signalReceived.load();
}

InterruptStop::InterruptStop() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch for Ctrl-C");
    }
    wakeRead_ = fds[0];
    wakeWrite = fds[1];
    watcher_ = std::thread([this] { watch(); });

    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND | SA_RESTART;  // a second Ctrl-C ends the program at once
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

InterruptStop::~InterruptStop() {
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    writeByte(wakeWrite, kFinished);
    watcher_.join();
    ::close(wakeWrite);
    wakeWrite = -1;
    ::close(wakeRead_);
}

void InterruptStop::watch() {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(wakeRead_, &byte, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || byte == kFinished) {
            return;
        }
        interrupted_.store(true);
        signalReceived.store(true);
        stop_.request_stop();
    }
}

}  // namespace qvx::cli
