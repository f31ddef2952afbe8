/*
 * Collects what `qvx carve` does with each found picture and the totals for its closing summary.
 * save() may run on many threads at once: it writes the picture, then stores the file's final name
 * under the picture's item index in a mutex-guarded map. deliver() is called one picture at a
 * time. It takes that name back out, prints the JSON record and writes the thumbnail, then updates
 * the counters that printSummary later reads. writeContactSheet builds its page from the thumbnail
 * names that deliver() gathered, so it belongs after the last delivery. Only savedNames_ is shared
 * between threads; every other counter is touched by deliver() alone.
 */
#include "cli/carve_output.h"

#include <cctype>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "carving/picture_saving.h"
#include "cli/commands.h"

namespace qvx::cli {

namespace fs = std::filesystem;

namespace {

// The picture's type as the summary and the JSON records name it: its extension without the
// dot, in lower case.
std::string typeOf(const FinishedPicture& picture) {
    std::string type = picture.extension;
    // Leading dots and spaces are dropped and the rest is lower-cased, so ". JPG" becomes "jpg".
    while (!type.empty() && (type.front() == '.' || type.front() == ' ')) {
        type.erase(type.begin());
    }
    for (char& c : type) {
        // std::tolower needs a value an unsigned char can hold; passing a negative char straight
        // in is undefined behaviour.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // An extension that is empty or made only of dots and spaces is tallied as "(none)", so
    // byType_ never gets an empty key.
    return type.empty() ? "(none)" : type;
}

// Escapes the four characters that could close a double-quoted attribute or open a tag. Single
// quotes pass through unchanged; the contact sheet quotes its attributes with double quotes only.
std::string htmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string_view originText(PictureOrigin origin) {
    switch (origin) {
        case PictureOrigin::Embedded:
            return "embedded";
        case PictureOrigin::Whole:
            return "decoded";
        case PictureOrigin::Placeholder:
            break;
    }
    // Placeholder breaks out of the switch to reach this return, and so does any value outside the
    // three named enumerators.
    return "placeholder";
}

// Picks the largest binary unit the value reaches and shows one decimal: 1536 gives "1.5 KiB",
// 1572864 gives "1.5 MiB", and 1023 gives "1023 bytes".
std::string sizeText(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 30)) {
        return fmt::format("{:.1f} GiB", static_cast<double>(bytes) / (1 << 30));
    }
    if (bytes >= (std::uint64_t{1} << 20)) {
        return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1 << 20));
    }
    if (bytes >= 1024) {
        return fmt::format("{:.1f} KiB", static_cast<double>(bytes) / 1024);
    }
    return fmt::format("{} bytes", bytes);
}

// Stops the command with the writer's own sentence ("Cannot write ...: No space left on
// device").
template <typename T>
T orFail(Result<T> result) {
    // A failed Result becomes a CommandFailed carrying the error's message; on success the value
    // is moved out.
    if (!result) {
        throw CommandFailed(result.error().message);
    }
    return std::move(*result);
}

}  // namespace

// The real ends are measured only when pictures are saved or printed as JSON. Otherwise the
// summary labels its sizes "bytes as collected".
CarveOutput::CarveOutput(CarveOutputOptions options, ProgressLine& progress)
    : options_(std::move(options)),
      progress_(progress),
      measureEnds_(options_.saveFolder.has_value() || options_.json) {}

void CarveOutput::deliver(ThumbnailedPicture item) {
    const FinishedPicture& picture = item.picture;
    const std::size_t length = item.pictureBytes;
    std::string savedName;
    if (options_.saveFolder) {
        // savedBytes_ counts every delivered picture's length while saving is on, so the summary
        // can report the saved total.
        savedBytes_ += length;
        const std::lock_guard lock(savedNamesMutex_);
        // extract removes the entry, so the map holds only pictures that are saved but not yet
        // delivered. When no name was stored, savedName stays empty and the JSON record leaves out
        // "saved".
        if (auto saved = savedNames_.extract(picture.itemIndex)) {
            savedName = std::move(saved.mapped());
        }
    }
    if (options_.json) {
        printJson(item, length, savedName);
    }
    // A thumbnail is null when thumbnails are off. Its origin is counted even when no thumbnail
    // folder is set, so the summary's thumbnail line still appears.
    if (!item.thumbnail.isNull()) {
        ++origins_[*item.thumbnail.origin];
        if (options_.thumbnailFolder) {
            writeThumbnail(item);
        }
    }
    // byType_ is an ordered map, so the summary lists the types alphabetically. The first picture
    // of a type creates that type's Tally at zero.
    Tally& tally = byType_[typeOf(picture)];
    ++tally.pictures;
    tally.bytes += length;
    ++pictures_;
    incomplete_ += picture.complete ? 0 : 1;
    // A picture counts as reassembled when it carries any pieces.
    reassembled_ += picture.pieces.empty() ? 0 : 1;
    // The progress line shows the running count after each delivery.
    progress_.setSuffix(fmt::format("{} pictures found", pictures_));
}

void CarveOutput::save(const ThumbnailedPicture& item) {
    // With no save folder there is nothing to write, and savedNames_ stays empty.
    if (!options_.saveFolder) {
        return;
    }
    const FinishedPicture& picture = item.picture;
    // Written whole or not at all: a picture cut short never appears under its name.
    SavedFile saved =
        orFail(savePicture(*options_.saveFolder, picture, item.pictureBytes, options_.source));
    // The lock covers only the map insert, so the file writes of concurrent calls do not wait on
    // each other.
    const std::lock_guard lock(savedNamesMutex_);
    // Keyed by item index so that deliver(), which runs later, can find the name for the same
    // picture.
    savedNames_[picture.itemIndex] = std::move(saved.name);
}

void CarveOutput::printJson(const ThumbnailedPicture& item, std::size_t length,
                            const std::string& savedName) const {
    const FinishedPicture& picture = item.picture;
    // ordered_json keeps keys in insertion order, so every line lists its fields in the same
    // order. "bytes" is what the search collected, while "picture_bytes" is the length passed in
    // by deliver().
    nlohmann::ordered_json record = {
        {"name", picture.name},
        {"index", picture.itemIndex},
        {"first_sector", picture.firstSector},
        {"bytes", picture.collectedBytes()},
        {"picture_bytes", length},
        {"complete", picture.complete},
        {"type", typeOf(picture)},
        {"remark", picture.remark},
    };
    // "pieces" appears only for reassembled pictures, one object per piece in the order the
    // picture lists them.
    if (!picture.pieces.empty()) {
        nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
        for (const PicturePiece& piece : picture.pieces) {
            pieces.push_back({{"first_sector", piece.firstSector}, {"length", piece.length}});
        }
        record["pieces"] = std::move(pieces);
    }
    if (options_.saveFolder && !savedName.empty()) {
        // The path joins the save folder with the name the file actually received, which can
        // differ from picture.name.
        record["saved"] = (options_.saveFolder->path() / savedName).string();
    }
    if (!item.thumbnail.isNull()) {
        record["thumbnail"] = originText(*item.thumbnail.origin);
    }
    // Table texts need not be UTF-8: replace what is not rather than fail.
    const std::string line =
        record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fputs(line.c_str(), stdout);
}

void CarveOutput::writeThumbnail(const ThumbnailedPicture& item) {
    const std::string file = item.picture.name + ".png";
    // Encoded in memory by the module, then written through the writer like every other file.
    if (item.thumbnail.png.empty()) {
        throw CommandFailed(fmt::format("cannot encode the thumbnail of {}", item.picture.name));
    }
    const SavedFile saved =
        orFail(options_.thumbnailFolder->writeFile(file, ByteSpan(item.thumbnail.png)));
    // Records the name the folder gave the file, which the contact sheet links to.
    thumbnailFiles_.push_back(saved.name);
}

void CarveOutput::writeContactSheet() {
    if (!options_.thumbnailFolder) {
        return;
    }
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Found pictures</title>\n"
        "<style>body{font-family:sans-serif;background:#f1f4fa}"
        "figure{display:inline-block;margin:6px;text-align:center}"
        "figcaption{font-size:12px}</style></head><body>\n";
    for (const std::string& file : thumbnailFiles_) {
        // The picture's name is the thumbnail's without ".png".
        const std::string caption = htmlText(file.substr(0, file.size() - 4));
        // The file name is escaped for the src attribute too, because it comes from the picture's
        // own name.
        html += fmt::format(
            "<figure><img src=\"{}\" width=\"100\" height=\"80\" alt=\"{}\"><figcaption>{}"
            "</figcaption></figure>\n",
            htmlText(file), caption, caption);
    }
    html += "</body></html>\n";
    // writeFile may return a name other than "index.html"; printSummary shows the name it actually
    // received.
    contactSheetName_ =
        orFail(options_.thumbnailFolder->writeFile(
                   "index.html",
                   ByteSpan(reinterpret_cast<const std::byte*>(html.data()), html.size())))
            .name;
}

void CarveOutput::printSummary(std::FILE* out, const Scan& scan) const {
    // Sectors are taken as 512 bytes each: sectors 0 to 2048 give 1048576 bytes, shown as "1.0
    // MiB".
    const std::uint64_t bytes = (scan.endSector - scan.firstSector) * 512;
    const double seconds = scan.elapsed.count();
    // The speed is added only when the elapsed time is above zero, which avoids a division by zero
    // on an instant scan.
    fmt::print(out, "Searched sectors {} to {} ({}) in {:.2f} s{}.\n", scan.firstSector,
               scan.endSector, sizeText(bytes), seconds,
               seconds > 0 ? fmt::format(", {}/s", sizeText(static_cast<std::uint64_t>(
                                                       static_cast<double>(bytes) / seconds)))
                           : "");
    if (const std::string unreadable = unreadableSummary(scan.unreadable); !unreadable.empty()) {
        fmt::print(out, "{}\n", unreadable);
    }
    if (scan.stopped) {
        fmt::print(out, "Stopped before the end of the range; what was found so far is kept.\n");
    }
    // The line ends with "." when nothing was found. Otherwise it ends with ":" before the
    // per-type rows, noting when the sizes are only as collected.
    fmt::print(out, "Found {} pictures{}\n", pictures_,
               pictures_ == 0 ? "."
               : measureEnds_ ? ":"
                              : " (bytes as collected):");
    for (const auto& [type, tally] : byType_) {
        fmt::print(out, "  {:<6} {:>8}  {}\n", type, tally.pictures, sizeText(tally.bytes));
    }
    if (reassembled_ > 0) {
        fmt::print(out, "{} of them reassembled from pieces stored apart.\n", reassembled_);
    }
    if (incomplete_ > 0) {
        fmt::print(out,
                   "{} of them incomplete: their end was not found; each is kept up to where its "
                   "structure stops being valid.\n",
                   incomplete_);
    }
    if (options_.saveFolder) {
        // Every delivered picture was also saved, so the saved count is pictures_.
        fmt::print(out, "Saved {} pictures ({}) in {}.\n", pictures_, sizeText(savedBytes_),
                   options_.saveFolder->path().string());
    }
    if (!origins_.empty()) {
        // Returns 0 for an origin no thumbnail had, so all three counts always print.
        auto count = [&](PictureOrigin origin) {
            const auto it = origins_.find(origin);
            return it == origins_.end() ? std::uint64_t{0} : it->second;
        };
        fmt::print(
            out, "Thumbnails: {} embedded, {} decoded, {} placeholders{}.\n",
            count(PictureOrigin::Embedded), count(PictureOrigin::Whole),
            count(PictureOrigin::Placeholder),
            options_.thumbnailFolder && !contactSheetName_.empty()
                ? fmt::format("; contact sheet {}",
                              (options_.thumbnailFolder->path() / contactSheetName_).string())
                : "");
    }
}

}  // namespace qvx::cli
