// `qvx carve SOURCE`: the picture search over a disk or image, from the command line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "carving/carving_pass.h"
#include "carving/picture_buffer_reuse.h"
#include "carving/save_destination.h"
#include "carving/signature_table.h"
#include "cli/carve_output.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/opened_source.h"
#include "cli/option_checks.h"
#include "cli/progress_line.h"
#include "cli/thumbnail_module_loader.h"
#include "disk/tallied_source.h"

namespace qvx::cli {

namespace {

struct CarveOptions {
    std::string source;
    std::optional<std::uint64_t> start;
    std::optional<std::uint64_t> end;
    bool thorough = false;
    std::string saveFolder;
    std::string thumbnailFolder;
    bool json = false;
    bool noThumbnails = false;
};

// Without its tables the search cannot recognise a single picture: "Found 0 pictures" would
// be a lie, so the command fails before reading anything.
SignatureTable loadTable(std::string_view fileName) {
    SignatureTable table;
    if (auto status = loadSignatureTableBesideExecutable(fileName, table); !status) {
        throw CommandFailed(fmt::format("cannot search: {}", status.error().message));
    }
    if (table.empty()) {
        throw CommandFailed(fmt::format(
            "cannot search: signature table {} holds no signature (is the program's copy "
            "complete?)",
            fileName));
    }
    return table;
}

// A folder that pictures or thumbnails go into, opened for the writer before anything is
// read: refused on the disk being searched (checked before it is created, and again on the
// folder actually opened), and found writable, so a search is not run for nothing.
OutputFolder prepareFolder(const std::string& source, const std::string& folder) {
    if (auto status = checkSaveDestination(source, folder); !status) {
        throw CommandFailed(status.error().message);
    }
    auto opened = OutputFolder::open(folder);
    if (!opened) {
        throw CommandFailed(opened.error().message);
    }
    if (auto status = checkSaveDestination(source, *opened); !status) {
        throw CommandFailed(status.error().message);
    }
    return std::move(*opened);
}

SectorRange chooseRange(const CarveOptions& options, std::uint64_t sectors) {
    const SectorRange range{options.start.value_or(0), options.end.value_or(sectors)};
    if (range.end > sectors) {
        throw ArgumentRefused(fmt::format("--end {} is past the end of {} ({} sectors)", range.end,
                                          options.source, sectors));
    }
    if (range.start >= range.end) {
        throw ArgumentRefused(fmt::format("--start {} must be below --end {} ({} has {} sectors)",
                                          range.start, range.end, options.source, sectors));
    }
    return range;
}

void runCarve(const CarveOptions& options) {
    const std::shared_ptr<DeviceSectorSource> opened = openCommandSource(options.source);
    const std::uint64_t sectors = opened->sectorCount();
    const SectorRange range = chooseRange(options, sectors);
    TalliedSource device(*opened);

    const SignatureTable general = loadTable(kGeneralTableFile);
    const std::optional<SignatureTable> thorough =
        options.thorough ? std::optional(loadTable(kThoroughTableFile)) : std::nullopt;
    // Before any folder is made: a run that cannot make its thumbnails leaves nothing behind.
    const ThumbnailModule* decoders = options.noThumbnails ? nullptr : &loadThumbnailModule();

    CarveOutputOptions outputOptions;
    outputOptions.json = options.json;
    if (!options.saveFolder.empty()) {
        outputOptions.saveFolder = prepareFolder(options.source, options.saveFolder);
        outputOptions.source = &device;
    }
    if (!options.thumbnailFolder.empty()) {
        outputOptions.thumbnailFolder = prepareFolder(options.source, options.thumbnailFolder);
    }

    const PictureBufferReuse bufferReuse;
    ProgressLine progress;
    CarveOutput output(std::move(outputOptions), progress);
    InterruptStop stop;
    // A picture that cannot be saved or delivered ends the search: stop reading.
    auto stopOnFailure = [&stop](auto step) {
        try {
            step();
        } catch (...) {
            stop.requestStop();
            throw;
        }
    };
    ThumbnailPipeline::Options pipelineOptions;
    pipelineOptions.makeThumbnails = decoders != nullptr;
    if (decoders != nullptr) {
        decoders->quietDecoderWarnings();
        const bool encodePng = !options.thumbnailFolder.empty();
        pipelineOptions.decoder = [decoders, encodePng](std::span<const std::byte> bytes) {
            return decoders->make(bytes, encodePng);
        };
    }
    pipelineOptions.findEnds = output.needsEnds();
    // The pass keeps no picture's bytes: the pool reads what it decodes and saves from the
    // source, still in the page cache, through the descriptor held for the whole command.
    const auto held = device.hold();
    pipelineOptions.source = &device;
    if (!options.saveFolder.empty()) {
        // Saving needs no order: the pool's threads write the files side by side.
        pipelineOptions.prepare = [&](const ThumbnailedPicture& item) {
            stopOnFailure([&] { output.save(item); });
        };
        // A picture the pass kept no bytes of is saved a piece at a time from the source.
        pipelineOptions.prepareNeedsBytes = false;
    }
    ThumbnailPipeline pipeline(
        [&](ThumbnailedPicture item) { stopOnFailure([&] { output.deliver(std::move(item)); }); },
        pipelineOptions);

    const auto started = std::chrono::steady_clock::now();
    const SearchResult result = runPictureSearch(
        device, range, general, thorough ? &*thorough : nullptr, pipeline, progress, stop.token());
    pipeline.finish();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    progress.finish();
    output.writeContactSheet();
    std::fflush(stdout);

    const bool stopped = result.stopped();
    const auto gone = result.unreadable().stoppedAnsweringAt();
    if (device.nothingRead() && !stopped && !gone) {
        // No summary: "Found 0 pictures" would say the disk holds none.
        throw CommandFailed(fmt::format("not one sector of {} could be read; nothing was searched",
                                        options.source));
    }
    // A stopped search tells how far it read, not the range it was asked for.
    const std::uint64_t searchedEnd =
        stopped ? std::clamp(device.reachedSector(), range.start, range.end) : range.end;
    output.printSummary(options.json ? stderr : stdout,
                        {range.start, searchedEnd, elapsed, stopped, result.unreadable()});
    if (stopped) {
        throw CommandStopped("the search was stopped before the end of the range");
    }
    if (gone) {
        throw CommandFailed(fmt::format("{} stopped answering at sector {}; the search ended there",
                                        options.source, *gone));
    }
    noteUnreadableSectors(result.unreadable());
}

}  // namespace

void addCarveCommand(CLI::App& app) {
    auto options = std::make_shared<CarveOptions>();
    auto* cmd = app.add_subcommand(
        "carve",
        "Find pictures in the raw sectors of a disk or image by their signatures (the source is "
        "only read)");
    cmd->add_option("source", options->source, "Block device or disk image")->required();
    cmd->add_option("--start", options->start, "First sector (default 0)")->check(wholeNumber());
    cmd->add_option("--end", options->end, "Sector to stop before (default: the end of the source)")
        ->check(wholeNumber());
    cmd->add_flag("--thorough", options->thorough,
                  "Also run the Thorough pass (TarvicAdv.dll) after the General one");
    cmd->add_option("--save", options->saveFolder,
                    "Save every picture found into this folder, cut at its real end (refused on "
                    "the disk being searched)")
        ->check(folderName());
    auto* thumbnails =
        cmd->add_option("--thumbnails", options->thumbnailFolder,
                        "Write the thumbnails (fitted into 100 x 80) as PNG into this folder, "
                        "with an index.html contact sheet")
            ->check(folderName());
    cmd->add_flag("--json", options->json,
                  "Print one JSON record per picture on stdout (the summary goes to stderr)");
    cmd->add_flag("--no-thumbnails", options->noThumbnails,
                  "Do not decode thumbnails at all (fastest)")
        ->excludes(thumbnails);
    cmd->callback([options] { runCarve(*options); });
}

}  // namespace qvx::cli
