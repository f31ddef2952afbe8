// Preloaded into `qvx` by the CLI tests: reads of one file fail with EIO wherever they touch
// a run of its sectors, as a disk with bad sectors does. QVX_FAILING_READS names them:
// "<file>:<first sector>:<sector count>". With QVX_FAILING_READS_GONE=1 they fail with ENODEV
// instead, as the reads of a card pulled out of its reader do. Everything else reads as usual.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct FailingRun {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t firstByte = 0;
    std::uint64_t endByte = 0;
    bool active = false;
};

FailingRun readFailingRun() {
    FailingRun run;
    const char* setting = std::getenv("QVX_FAILING_READS");
    if (setting == nullptr) {
        return run;
    }
    const std::string text(setting);
    const auto second = text.rfind(':');
    const auto first = second == std::string::npos ? second : text.rfind(':', second - 1);
    if (first == std::string::npos) {
        return run;
    }
    struct stat info {};
    if (::stat(text.substr(0, first).c_str(), &info) != 0) {
        return run;
    }
    const std::uint64_t sector = std::strtoull(text.c_str() + first + 1, nullptr, 10);
    const std::uint64_t count = std::strtoull(text.c_str() + second + 1, nullptr, 10);
    run = {info.st_dev, info.st_ino, sector * 512, (sector + count) * 512, true};
    return run;
}

// With QVX_INTERRUPT_AT_READ=N the program interrupts itself (SIGINT, as Ctrl-C) when it
// starts its N-th read of the file, so a test can stop a command at a chosen point.
void interruptAtRead() {
    static const char* setting = std::getenv("QVX_INTERRUPT_AT_READ");
    static const unsigned long at = setting != nullptr ? std::strtoul(setting, nullptr, 10) : 0;
    static std::atomic<unsigned long> reads{0};
    if (at != 0 && ++reads == at) {
        ::kill(::getpid(), SIGINT);
    }
}

bool fails(int fd, std::size_t size, off_t offset) {
    static const FailingRun run = readFailingRun();
    if (!run.active || size == 0 || offset < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_dev != run.device || info.st_ino != run.inode) {
        return false;
    }
    interruptAtRead();
    const auto begin = static_cast<std::uint64_t>(offset);
    return begin < run.endByte && begin + size > run.firstByte;
}

using PreadFunction = ssize_t (*)(int, void*, std::size_t, off_t);

ssize_t failOrRead(PreadFunction next, int fd, void* buffer, std::size_t size, off_t offset) {
    static const bool gone = std::getenv("QVX_FAILING_READS_GONE") != nullptr;
    if (fails(fd, size, offset)) {
        errno = gone ? ENODEV : EIO;
        return -1;
    }
    return next(fd, buffer, size, offset);
}

PreadFunction nextFunction(const char* name) {
    return reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, std::size_t size,
                                                     off_t offset) {
    static const PreadFunction next = nextFunction("pread");
    return failOrRead(next, fd, buffer, size, offset);
}

__attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer, std::size_t size,
                                                       off_t offset) {
    static const PreadFunction next = nextFunction("pread64");
    return failOrRead(next, fd, buffer, size, offset);
}
}
