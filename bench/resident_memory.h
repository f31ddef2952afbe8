// The resident size of the running benchmark, for memory per item.
#pragma once

#include <unistd.h>

#include <fstream>

namespace qvx::bench {

inline long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace qvx::bench
