// Runs the built `qvx` program as a user would, and keeps what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

namespace qvx::test {

struct QvxRun {
    int exitCode = -1;  // -1 when it did not end normally
    std::string out;
    std::string err;
};

QvxRun runQvx(const std::vector<std::string>& arguments);

}  // namespace qvx::test
