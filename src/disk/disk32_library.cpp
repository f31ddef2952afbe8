/*
 * Loads libdisk32.so lazily with double-checked locking. function() first reads the atomic pointer
 * with acquire. On a miss it takes loadMutex_, checks again, dlopens the candidates in order until
 * one opens, looks up ReadDisk32 and publishes the pointer with release. If the symbol lookup
 * fails, the handle stays open, so a later call skips dlopen and only retries dlsym.
 */
#include "disk/disk32_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace qvx {

namespace {

std::vector<std::string> systemCandidates() {
    std::vector<std::string> candidates;
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // If /proc/self/exe cannot be read, only the bare name is tried. dlopen resolves a name
        // without a slash through the loader's search path.
        candidates.push_back((executable.parent_path() / "libdisk32.so").string());
    }
    candidates.emplace_back("libdisk32.so");
    return candidates;
}

}  // namespace

Disk32Library::Disk32Library(std::vector<std::string> candidates)
    : candidates_(std::move(candidates)) {}

Disk32Library::~Disk32Library() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
}

Disk32Library& Disk32Library::system() {
    // Never destroyed: a worker may still read while the process ends.
    static auto* library = new Disk32Library(systemCandidates());
    return *library;
}

Result<ReadDisk32Function> Disk32Library::function() {
    if (auto loaded = function_.load(std::memory_order_acquire)) {
        return loaded;
    }
    std::lock_guard lock(loadMutex_);
    if (auto loaded = function_.load(std::memory_order_relaxed)) {
        return loaded;
    }
    // The loop stops at the first candidate that opens and does not run at all once handle_ is
    // set.
    for (std::size_t i = 0; handle_ == nullptr && i < candidates_.size(); ++i) {
        handle_ = ::dlopen(candidates_[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle_ == nullptr) {
        return Error{ErrorCode::NotFound, kDisk32NotFound, {}};
    }
    void* symbol = ::dlsym(handle_, "ReadDisk32");
    if (symbol == nullptr) {
        return Error{ErrorCode::NotFound, kReadDisk32NotFound, {}};
    }
    // dlsym hands functions out as object pointers; POSIX guarantees the round trip.
    auto loaded = reinterpret_cast<ReadDisk32Function>(symbol);
    function_.store(loaded, std::memory_order_release);
    return loaded;
}

}  // namespace qvx
