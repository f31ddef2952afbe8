/*
 * One atomic flag for the whole process, set by any command that met unreadable sectors, decides
 * whether a normal finish reports Success or UnreadableSectors.
 */
#include "cli/exit_status.h"

#include <atomic>

namespace qvx::cli {

namespace {

std::atomic<bool> sectorsUnread{false};

}  // namespace

void noteUnreadableSectors(const UnreadableSectors& unreadable) {
    if (!unreadable.empty()) {
        // The flag is only ever set, never cleared, so one report is enough for the rest of the
        // run.
        sectorsUnread.store(true);
    }
}

ExitStatus finishedStatus() {
    return sectorsUnread.load() ? ExitStatus::UnreadableSectors : ExitStatus::Success;
}

}  // namespace qvx::cli
