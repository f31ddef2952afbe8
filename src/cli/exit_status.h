// How `qvx` ends, for scripts: one status per outcome, the same for every command.
//
//   0    success: the command did all of its work
//   1    failure: it could not do its work (a missing source, a full destination, a source
//        none of whose sectors could be read, missing signature tables, ...)
//   2    bad arguments: the command line was refused (before anything was searched)
//   3    success with unreadable sectors: the work was done, but some sectors could not be
//        read and were searched (or written) as zeros; the summary says which
//   130  stopped: Ctrl-C or SIGTERM ended the search early; what it found was kept
#pragma once

#include <stdexcept>

#include "core/unreadable_sectors.h"

namespace qvx::cli {

enum class ExitStatus : int {
    Success = 0,
    Failure = 1,
    BadArguments = 2,
    UnreadableSectors = 3,
    Stopped = 130,
};

// Thrown by a command that cannot do its work: main prints "qvx: <what>" and exits with
// Failure (Stopped when a Ctrl-C or SIGTERM asked the command to stop).
struct CommandFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown by a command whose search was stopped before its end (after it printed what it
// found): main prints "qvx: <what>" and exits with Stopped.
struct CommandStopped : CommandFailed {
    using CommandFailed::CommandFailed;
};

// Thrown when a value of the command line does not fit the source it names (--end past the
// source's end): main prints "qvx: <what>" and exits with BadArguments.
struct ArgumentRefused : CommandFailed {
    using CommandFailed::CommandFailed;
};

// A command that finished its work over sectors some of which could not be read tells it
// here; main then exits with UnreadableSectors. Nothing when `unreadable` is empty.
void noteUnreadableSectors(const UnreadableSectors& unreadable);

// The status of a command that returned normally.
ExitStatus finishedStatus();

}  // namespace qvx::cli
