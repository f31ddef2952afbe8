// What `qvx carve` does with each picture the search delivers: save it (cut at its real end),
// print it as a JSON record, write its thumbnail; and the tallies for the closing summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "carving/thumbs/thumbnail_module.h"
#include "carving/thumbs/thumbnail_pipeline_of.h"
#include "cli/progress_line.h"
#include "core/output_folder.h"
#include "core/unreadable_sectors.h"

namespace qvx::cli {

// The thumbnails come from the module loaded on demand, already encoded as PNG where they are
// written out.
using ThumbnailedPicture = ThumbnailedPictureOf<EncodedThumbnail>;
using ThumbnailPipeline = ThumbnailPipelineOf<EncodedThumbnail>;

// The folders are opened (and checked) before the search starts; every file goes through
// them, so none follows a link or replaces a file that is there.
struct CarveOutputOptions {
    std::optional<OutputFolder> saveFolder;
    std::optional<OutputFolder> thumbnailFolder;
    bool json = false;
    // Where the pictures whose bytes the search did not keep are read back from for saving
    // (it must take reads from several threads at once); null: every picture brings its bytes.
    SectorSource* source = nullptr;
};

class CarveOutput {
  public:
    CarveOutput(CarveOutputOptions options, ProgressLine& progress);

    // Whether deliver() needs ThumbnailedPicture::pictureBytes (the pictures' real ends).
    bool needsEnds() const { return measureEnds_; }

    // Saves the picture, cut at its real end, when pictures are saved. Any number of calls may
    // run at once, in any order. Throws CommandFailed when the file cannot be written.
    void save(const ThumbnailedPicture& item);

    // One picture with its thumbnail (null when thumbnails are off), already saved. Called one
    // at a time, in ItemIndex order.
    void deliver(ThumbnailedPicture item);

    // index.html in the thumbnail folder: the thumbnails with their names under them.
    void writeContactSheet();

    struct Scan {
        std::uint64_t firstSector = 0;
        std::uint64_t endSector = 0;
        std::chrono::duration<double> elapsed{};
        bool stopped = false;
        UnreadableSectors unreadable;
    };
    void printSummary(std::FILE* out, const Scan& scan) const;

  private:
    void printJson(const ThumbnailedPicture& item, std::size_t length,
                   const std::string& savedName) const;
    void writeThumbnail(const ThumbnailedPicture& item);

    struct Tally {
        std::uint64_t pictures = 0;
        std::uint64_t bytes = 0;
    };

    CarveOutputOptions options_;
    ProgressLine& progress_;
    bool measureEnds_;  // the real ends are found only when something needs them
    std::map<std::string, Tally> byType_;
    std::uint64_t pictures_ = 0;
    std::uint64_t incomplete_ = 0;   // pictures whose end was not found
    std::uint64_t reassembled_ = 0;  // pictures joined from pieces stored apart
    std::uint64_t savedBytes_ = 0;
    std::map<PictureOrigin, std::uint64_t> origins_;
    // The names the files got (a numbered one when the picture's name was taken).
    std::mutex savedNamesMutex_;
    std::map<std::int32_t, std::string> savedNames_;  // by ItemIndex, until delivered
    std::vector<std::string> thumbnailFiles_;
    std::string contactSheetName_;
};

}  // namespace qvx::cli
