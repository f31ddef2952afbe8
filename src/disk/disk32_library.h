// The legacy sector library: libdisk32.so with its function ReadDisk32, which reads sectors by
// BIOS drive number. Loaded on the first read of the legacy road and kept until the process
// ends; while it or its function is missing, every read tries the load again.
//
// Where it is looked for, in order: beside the executable (the folder of /proc/self/exe), then
// the dynamic loader's own search (LD_LIBRARY_PATH, the system library folders).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/error.h"

namespace qvx {

// ReadDisk32(drive, 0, 0, 1, count, buffer, low 32 bits of the LBA, 1): nonzero on success.
// Every argument is 32 bits wide except the buffer, which is a native pointer here.
using ReadDisk32Function = std::int32_t (*)(std::uint32_t drive, std::uint32_t, std::uint32_t,
                                            std::uint32_t, std::uint32_t count, void* buffer,
                                            std::uint32_t lbaLow, std::uint32_t);

inline constexpr const char* kDisk32NotFound = "libdisk32.so not found";
inline constexpr const char* kReadDisk32NotFound = "Readdisk32 function not found";

class Disk32Library {
  public:
    // `candidates` are tried in order with dlopen.
    explicit Disk32Library(std::vector<std::string> candidates);
    ~Disk32Library();
    Disk32Library(const Disk32Library&) = delete;
    Disk32Library& operator=(const Disk32Library&) = delete;

    // The program's library: beside the executable, then the loader's search path.
    static Disk32Library& system();

    // ReadDisk32, loading the library first when needed. Fails with kDisk32NotFound or
    // kReadDisk32NotFound as the message; a later call tries again.
    Result<ReadDisk32Function> function();

    // The library was written for one caller at a time: readers on several threads call its
    // function only while holding the turn this gives.
    [[nodiscard]] std::unique_lock<std::mutex> takeTurn() {
        return std::unique_lock<std::mutex>(callMutex_);
    }

  private:
    std::vector<std::string> candidates_;
    std::mutex loadMutex_;
    void* handle_ = nullptr;  // guarded by loadMutex_
    std::atomic<ReadDisk32Function> function_{nullptr};
    std::mutex callMutex_;
};

}  // namespace qvx
