// `qvx read SOURCE --lba N --count K`: raw sectors to stdout, for support and debugging.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/option_checks.h"
#include "core/engine_step.h"
#include "disk/disk_list.h"
#include "disk/sector_reader.h"

namespace qvx::cli {

namespace {

struct ReadOptions {
    std::string source;
    std::uint64_t lba = 0;
    std::uint32_t count = 1;
};

// Runs longer than this are read in pieces of this size, so memory stays bounded.
constexpr std::uint32_t kMaxRun = 1024;

// The legacy road addresses disks by number, so the source gets the number the disk list
// gives it (an image file the number after the machine's disks). Returns the name to read.
std::string numberForLegacyRoad(const std::string& source) {
    for (const std::vector<std::string>& images : {std::vector<std::string>{}, {source}}) {
        const auto disks = listSystemDisks(images);
        if (!disks) {
            throw CommandFailed(disks.error().message);
        }
        for (const DiskDescriptor& disk : *disks) {
            if (disk.DeviceID == source || (!images.empty() && disk.MediaType == kDiskImageMedia)) {
                ReaderContext::process().physicalDriveNames.assign(*disks);
                return disk.DeviceID;
            }
        }
    }
    throw CommandFailed(fmt::format("{}: cannot be given a disk number", source));
}

// Straight to the descriptor: a run is far larger than stdio's buffer, which would only split
// it into two writes.
void writeAll(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw CommandFailed(fmt::format("cannot write to standard output ({})",
                                            n < 0 ? std::strerror(errno) : "nothing written"));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void runRead(const ReadOptions& options) {
    if (auto status = SectorReader::probe(options.source); !status) {
        throw CommandFailed(status.error().message);
    }
    const SectorReader reader;
    const std::string deviceName = reader.context().platformFlag() == PlatformFlag::F
                                       ? numberForLegacyRoad(options.source)
                                       : options.source;
    DeviceSectorSource source(reader, deviceName, 0);
    const std::shared_ptr<void> held = source.hold();
    const InterruptStop stop;
    std::vector<std::byte> buffer(std::size_t{kMaxRun} * kSectorSize);
    UnreadableSectors unreadable;
    for (std::uint64_t done = 0; done < options.count;) {
        if (stop.token().stop_requested()) {
            throw CommandStopped(
                fmt::format("stopped after {} of {} sectors", done, options.count));
        }
        const auto run =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxRun, options.count - done));
        const std::size_t bytes = std::size_t{run} * kSectorSize;
        // Sectors the reader cannot read come back as zeros, never as the run before.
        readRun(source, options.lba + done, run, {buffer.data(), bytes}, unreadable);
        writeAll(STDOUT_FILENO, {buffer.data(), bytes});
        done += run;
    }
    const std::string_view why = "past the end of the source, or a read error";
    if (unreadable.count() >= options.count || unreadable.stoppedAnsweringAt()) {
        throw CommandFailed(fmt::format(
            "the sectors could not be read ({}); zeros were written in their place", why));
    }
    if (!unreadable.empty()) {
        fmt::print(stderr,
                   "qvx: some sectors could not be read ({} of the {}: {}); they were written "
                   "as zeros\n",
                   unreadable.count(), options.count, why);
        noteUnreadableSectors(unreadable);
    }
}

}  // namespace

void addReadCommand(CLI::App& app) {
    auto options = std::make_shared<ReadOptions>();
    auto* cmd =
        app.add_subcommand("read", "Write raw 512-byte sectors of a disk or image to stdout");
    cmd->add_option("source", options->source, "Block device or disk image")->required();
    cmd->add_option("--lba", options->lba, "First sector (0-based, 64-bit)")->check(wholeNumber());
    cmd->add_option("--count", options->count, "Number of sectors")
        ->check(wholeNumber())
        ->check(CLI::Range(std::uint32_t{1}, std::uint32_t{1} << 22));
    cmd->callback([options] {
        if (::isatty(STDOUT_FILENO) == 1) {
            throw CommandFailed("refusing to write raw sectors to a terminal; redirect stdout");
        }
        runRead(*options);
    });
}

}  // namespace qvx::cli
