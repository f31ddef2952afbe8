#include "cli/carve_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>
#include <QString>
#include <nlohmann/json.hpp>

#include "cli/commands.h"

namespace qvx::cli {

namespace fs = std::filesystem;

namespace {

// The picture's type as the summary and the JSON records name it: its extension without the
// dot, in lower case.
std::string typeOf(const FinishedPicture& picture) {
    std::string type = picture.extension;
    while (!type.empty() && (type.front() == '.' || type.front() == ' ')) {
        type.erase(type.begin());
    }
    for (char& c : type) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return type.empty() ? "(none)" : type;
}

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
    return "placeholder";
}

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

void writeAll(int fd, const std::byte* data, std::size_t length, const fs::path& path) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw CommandFailed(fmt::format("cannot write {}: {}", path.string(),
                                            std::strerror(written < 0 ? errno : ENOSPC)));
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace

CarveOutput::CarveOutput(CarveOutputOptions options, ProgressLine& progress)
    : options_(std::move(options)),
      progress_(progress),
      measureEnds_(options_.saveFolder.has_value() || options_.json) {}

void CarveOutput::deliver(ThumbnailedPicture item) {
    const FinishedPicture& picture = item.picture;
    const std::size_t length = item.pictureBytes;
    if (options_.saveFolder) {
        savedBytes_ += length;
    }
    if (options_.json) {
        printJson(item, length);
    }
    if (!item.thumbnail.image.isNull()) {
        ++origins_[item.thumbnail.origin];
        if (options_.thumbnailFolder) {
            writeThumbnail(item);
        }
    }
    Tally& tally = byType_[typeOf(picture)];
    ++tally.pictures;
    tally.bytes += length;
    ++pictures_;
    incomplete_ += picture.complete ? 0 : 1;
    reassembled_ += picture.pieces.empty() ? 0 : 1;
    progress_.setSuffix(fmt::format("{} pictures found", pictures_));
}

void CarveOutput::save(const ThumbnailedPicture& item) const {
    if (!options_.saveFolder) {
        return;
    }
    const FinishedPicture& picture = item.picture;
    const fs::path path = *options_.saveFolder / picture.name;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && existing.st_dev == options_.sourceDevice &&
        existing.st_ino == options_.sourceInode) {
        throw CommandFailed(
            fmt::format("{} is the source being searched; it is not overwritten", path.string()));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw CommandFailed(
            fmt::format("cannot create {}: {}", path.string(), std::strerror(errno)));
    }
    // A picture that cannot be written whole is not left behind cut short under its name,
    // where it would pass for a saved picture.
    try {
        writeAll(fd, picture.bytes.data(), item.pictureBytes, path);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw CommandFailed(
            fmt::format("cannot write {}: {}", path.string(), std::strerror(error)));
    }
}

void CarveOutput::printJson(const ThumbnailedPicture& item, std::size_t length) const {
    const FinishedPicture& picture = item.picture;
    nlohmann::ordered_json record = {
        {"name", picture.name},
        {"index", picture.itemIndex},
        {"first_sector", picture.firstSector},
        {"bytes", picture.bytes.size()},
        {"picture_bytes", length},
        {"complete", picture.complete},
        {"type", typeOf(picture)},
        {"remark", picture.remark},
    };
    if (!picture.pieces.empty()) {
        nlohmann::ordered_json pieces = nlohmann::ordered_json::array();
        for (const PicturePiece& piece : picture.pieces) {
            pieces.push_back({{"first_sector", piece.firstSector}, {"length", piece.length}});
        }
        record["pieces"] = std::move(pieces);
    }
    if (options_.saveFolder) {
        record["saved"] = (*options_.saveFolder / picture.name).string();
    }
    if (!item.thumbnail.image.isNull()) {
        record["thumbnail"] = originText(item.thumbnail.origin);
    }
    // Table texts need not be UTF-8: replace what is not rather than fail.
    const std::string line =
        record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fputs(line.c_str(), stdout);
}

void CarveOutput::writeThumbnail(const ThumbnailedPicture& item) {
    const std::string file = item.picture.name + ".png";
    const fs::path path = *options_.thumbnailFolder / file;
    if (!item.thumbnail.image.save(QString::fromStdString(path.string()), "PNG")) {
        throw CommandFailed(fmt::format("cannot write {}", path.string()));
    }
    thumbnailNames_.push_back(item.picture.name);
}

void CarveOutput::writeContactSheet() const {
    if (!options_.thumbnailFolder) {
        return;
    }
    const fs::path path = *options_.thumbnailFolder / "index.html";
    std::ofstream out(path);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Found pictures</title>\n"
           "<style>body{font-family:sans-serif;background:#f1f4fa}"
           "figure{display:inline-block;margin:6px;text-align:center}"
           "figcaption{font-size:12px}</style></head><body>\n";
    for (const std::string& name : thumbnailNames_) {
        const std::string escaped = htmlText(name);
        out << "<figure><img src=\"" << escaped << ".png\" width=\"100\" height=\"80\" alt=\""
            << escaped << "\"><figcaption>" << escaped << "</figcaption></figure>\n";
    }
    out << "</body></html>\n";
    if (!out) {
        throw CommandFailed(fmt::format("cannot write {}", path.string()));
    }
}

void CarveOutput::printSummary(std::FILE* out, const Scan& scan) const {
    const std::uint64_t bytes = (scan.endSector - scan.firstSector) * 512;
    const double seconds = scan.elapsed.count();
    fmt::print(out, "Searched sectors {} to {} ({}) in {:.2f} s{}.\n", scan.firstSector,
               scan.endSector, sizeText(bytes), seconds,
               seconds > 0 ? fmt::format(", {}/s", sizeText(static_cast<std::uint64_t>(
                                                       static_cast<double>(bytes) / seconds)))
                           : "");
    if (scan.stopped) {
        fmt::print(out, "Stopped before the end of the range; what was found so far is kept.\n");
    }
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
        fmt::print(out, "Saved {} pictures ({}) in {}.\n", pictures_, sizeText(savedBytes_),
                   options_.saveFolder->string());
    }
    if (!origins_.empty()) {
        auto count = [&](PictureOrigin origin) {
            const auto it = origins_.find(origin);
            return it == origins_.end() ? std::uint64_t{0} : it->second;
        };
        fmt::print(out, "Thumbnails: {} embedded, {} decoded, {} placeholders{}.\n",
                   count(PictureOrigin::Embedded), count(PictureOrigin::Whole),
                   count(PictureOrigin::Placeholder),
                   options_.thumbnailFolder
                       ? fmt::format("; contact sheet {}",
                                     (*options_.thumbnailFolder / "index.html").string())
                       : "");
    }
}

}  // namespace qvx::cli
