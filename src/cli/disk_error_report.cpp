/*
 * Hooks the program-wide reader context so that each distinct disk error message reaches stderr
 * once. The shared Printed state lives as long as the hook holds the lambda, and its mutex orders
 * calls from readers on several threads.
 */
#include "cli/disk_error_report.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "disk/reader_context.h"

namespace qvx::cli {

void reportDiskErrorsOnStderr() {
    struct Printed {
        std::mutex mutex;
        std::set<std::string, std::less<>> messages;
    };
    auto printed = std::make_shared<Printed>();
    ReaderContext::process().errorReport.set([printed](std::string_view message) {
        std::lock_guard lock(printed->mutex);
        if (printed->messages.emplace(message).second) {
            fmt::print(stderr, "qvx: {}\n", message);
        }
    });
}

}  // namespace qvx::cli
