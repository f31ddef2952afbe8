#include "disk/platform_flag.h"

#include <cstdlib>
#include <string_view>

namespace qvx {

PlatformFlag platformFlagFor(const char* environmentValue) {
    return environmentValue != nullptr && std::string_view(environmentValue) == "F"
               ? PlatformFlag::F
               : PlatformFlag::N;
}

PlatformFlag platformFlagFromEnvironment() {
    // getenv runs once, inside the thread-safe initialisation of a local static.
    static const PlatformFlag flag = platformFlagFor(std::getenv("QVX_PLATFORM"));
    return flag;
}

}  // namespace qvx
