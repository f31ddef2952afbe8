#include "cli/thumbnail_module_loader.h"

#include <dlfcn.h>

#include <string>

#include <fmt/format.h>

#include "carving/signature_table.h"
#include "cli/exit_status.h"

namespace qvx::cli {

namespace {

[[noreturn]] void missing(const std::string& reason) {
    throw CommandFailed(
        fmt::format("cannot make thumbnails: {}; --no-thumbnails searches without them", reason));
}

}  // namespace

const ThumbnailModule& loadThumbnailModule() {
    const auto folder = executableFolder();
    if (!folder) {
        missing(fmt::format("the program's folder, where {} lies, cannot be found",
                            kThumbnailModuleFile));
    }
    const std::string path = (*folder / kThumbnailModuleFile).string();
    // Never closed: decoding threads may run until the process ends. Loading it twice hands
    // back the same handle.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        std::string why = error != nullptr ? error : "no reason given";
        if (why.starts_with(path + ": ")) {
            why.erase(0, path.size() + 2);  // the loader's text repeats the path
        }
        missing(fmt::format("the thumbnail module {} could not be loaded ({})", path, why));
    }
    void* entry = ::dlsym(handle, kThumbnailModuleEntry);
    if (entry == nullptr) {
        missing(fmt::format("{} has no entry point {}", path, kThumbnailModuleEntry));
    }
    // dlsym hands functions out as object pointers; POSIX guarantees the round trip.
    const ThumbnailModule* module =
        reinterpret_cast<ThumbnailModuleEntry>(entry)(kThumbnailModuleVersion);
    if (module == nullptr) {
        missing(fmt::format("{} belongs to another build of qvx", path));
    }
    return *module;
}

}  // namespace qvx::cli
