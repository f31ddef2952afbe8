/*
 * Sets up the qvx command line, registers each subcommand and parses the arguments, which runs the
 * chosen command's callback. It then maps how the command ended to an exit status: a bad argument,
 * a failure, a stop, or the status the finished command left.
 */
#include <cstdio>
#include <exception>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/disk_error_report.h"
#include "cli/interrupt.h"

namespace {

constexpr const char* kExitStatusHelp =
    "Exit status: 0 success; 1 failure (the reason is printed on stderr); 2 bad arguments; 3 "
    "success, but some sectors could not be read (the summary says which); 130 stopped by "
    "Ctrl-C or SIGTERM (what was found is kept).";

int exitWith(qvx::cli::ExitStatus status) {
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
    using qvx::cli::ExitStatus;
    CLI::App app{
        "qvx - finds lost pictures and files on disks, memory cards and disk images.\n"
        "Sources are only ever read, never written."};
    app.footer(kExitStatusHelp);
    // Exactly one subcommand must be given; none at all is a parse error.
    app.require_subcommand(1);
    app.set_version_flag("--version", "qvx 0.1.0");

    qvx::cli::addDisksCommand(app);
    qvx::cli::addReadCommand(app);
    qvx::cli::addPartitionsCommand(app);
    qvx::cli::addFindPartitionsCommand(app);
    qvx::cli::addCarveCommand(app);
    qvx::cli::addFilesCommand(app);
    qvx::cli::addRecoverCommand(app);
    // This is set up before parsing, because the commands run from inside app.parse.
    qvx::cli::reportDiskErrorsOnStderr();

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return exitWith(ExitStatus::BadArguments);
    } catch (const qvx::cli::ArgumentRefused& e) {
        fmt::print(stderr, "qvx: {}\n", e.what());
        return exitWith(ExitStatus::BadArguments);
    } catch (const qvx::cli::CommandFailed& e) {
        fmt::print(stderr, "qvx: {}\n", e.what());
        // A failure counts as a stop either when it is a CommandStopped or when a signal asked any
        // command of this process to stop.
        const bool stopped = dynamic_cast<const qvx::cli::CommandStopped*>(&e) != nullptr ||
                             qvx::cli::stopSignalReceived();
        return exitWith(stopped ? ExitStatus::Stopped : ExitStatus::Failure);
    } catch (const std::exception& e) {
        fmt::print(stderr, "qvx: unexpected failure: {}\n", e.what());
        return exitWith(ExitStatus::Failure);
    }
    // A command may end normally after a stop, having printed what it found so far.
    return exitWith(qvx::cli::stopSignalReceived() ? ExitStatus::Stopped
                                                   : qvx::cli::finishedStatus());
}
