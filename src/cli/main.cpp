#include <cstdio>
#include <exception>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/disk_error_report.h"

int main(int argc, char** argv) {
    CLI::App app{
        "qvx - finds lost pictures and files on disks, memory cards and disk images.\n"
        "Sources are only ever read, never written."};
    app.require_subcommand(1);
    app.set_version_flag("--version", "qvx 0.1.0");

    qvx::cli::addDisksCommand(app);
    qvx::cli::addReadCommand(app);
    qvx::cli::addPartitionsCommand(app);
    qvx::cli::addFindPartitionsCommand(app);
    qvx::cli::addCarveCommand(app);
    qvx::cli::addFilesCommand(app);
    qvx::cli::addRecoverCommand(app);
    qvx::cli::reportDiskErrorsOnStderr();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const qvx::cli::CommandFailed& e) {
        fmt::print(stderr, "qvx: {}\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        fmt::print(stderr, "qvx: unexpected failure: {}\n", e.what());
        return 2;
    }
    return 0;
}
