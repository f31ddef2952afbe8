// `qvx disks`: the disk list (number, label, device, capacity); `--details N` for one disk's
// fourteen rows; `--image FILE` lists image files as disks of their own.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/option_checks.h"
#include "disk/disk_list.h"

namespace qvx::cli {

namespace {

struct DisksOptions {
    std::vector<std::string> images;
    std::optional<std::size_t> details;
};

void printList(const std::vector<DiskDescriptor>& disks) {
    if (disks.empty()) {
        fmt::print("No disks found.\n");
        return;
    }
    // The minimum widths are the lengths of the header words "Label" and "Device", so the headers
    // always fit their columns.
    std::size_t labelWidth = 5;
    std::size_t deviceWidth = 6;
    for (const DiskDescriptor& disk : disks) {
        labelWidth = std::max(labelWidth, diskLabel(disk).size());
        deviceWidth = std::max(deviceWidth, disk.DeviceID.size());
    }
    // The "#" column has a fixed width of 4, and Capacity is right-aligned in 10 characters.
    fmt::print("{:<4}{:<{}}  {:<{}}  {:>10}\n", "#", "Label", labelWidth, "Device", deviceWidth,
               "Capacity");
    for (const DiskDescriptor& disk : disks) {
        fmt::print("{:<4}{:<{}}  {:<{}}  {:>10}\n", disk.Index, diskLabel(disk), labelWidth,
                   disk.DeviceID, deviceWidth, capacityText(disk));
    }
}

void printDetails(const DiskDescriptor& disk) {
    const auto rows = detailRows(disk);
    // Labels are padded to the widest one, so the values line up in a single column.
    std::size_t width = 0;
    for (const DetailRow& row : rows) {
        width = std::max(width, row.label.size());
    }
    fmt::print("{}\n", diskLabel(disk));
    for (const DetailRow& row : rows) {
        fmt::print("{:<{}}  {}\n", row.label, width, row.value);
    }
}

void runDisks(const DisksOptions& options) {
    // Image files given with --image are listed alongside the system's disks, so they get numbers
    // of their own.
    const auto disks = listSystemDisks(options.images);
    if (!disks) {
        throw CommandFailed(disks.error().message);
    }
    if (!options.details) {
        printList(*disks);
        return;
    }
    // The disk is looked up by the number the list prints; a number that matches no disk is
    // refused with a hint.
    const DiskDescriptor* disk = findDisk(*disks, *options.details);
    if (disk == nullptr) {
        throw CommandFailed(
            fmt::format("there is no disk number {} (`qvx disks` lists them)", *options.details));
    }
    printDetails(*disk);
}

}  // namespace

void addDisksCommand(CLI::App& app) {
    // The options live in a shared_ptr held by the callback. CLI11 fills them while it parses, and
    // they outlive this function.
    auto options = std::make_shared<DisksOptions>();
    auto* cmd = app.add_subcommand(
        "disks", "List the physical disks (and disk images) that can be searched");
    cmd->add_option("--details", options->details,
                    "Show the details of disk number N (0-9) instead of the list")
        ->check(wholeNumber());
    cmd->add_option("--image", options->images,
                    "Add a disk image file to the list as a disk of its own (repeatable)")
        ->allow_extra_args(false);
    cmd->callback([options] { runDisks(*options); });
}

}  // namespace qvx::cli
