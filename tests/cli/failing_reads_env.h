// The environment under which `qvx` cannot read some sectors of an image (through the
// preloaded tests/cli/failing_reads library).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qvx::test {

// Sectors [first, first + count) of `image` fail as bad sectors do; or, when `gone`, as the
// sectors of a disk that stopped answering.
inline std::vector<std::string> failingReads(const std::filesystem::path& image,
                                             std::uint64_t first, std::uint64_t count,
                                             bool gone = false) {
    // A sanitizer build wants its runtime first among the loaded libraries; the preloaded one
    // comes before it here, which is harmless.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> environment{
        std::string("LD_PRELOAD=") + QVX_FAILING_READS_LIBRARY,
        "QVX_FAILING_READS=" + image.string() + ":" + std::to_string(first) + ":" +
            std::to_string(count),
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    if (gone) {
        environment.emplace_back("QVX_FAILING_READS_GONE=1");
    }
    return environment;
}

}  // namespace qvx::test
