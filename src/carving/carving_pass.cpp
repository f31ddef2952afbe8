#include "carving/carving_pass.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "carving/signature_matcher.h"

namespace qvx {

namespace {

constexpr std::size_t kWindowBytes = std::size_t{kCarvingWindowSectors} * kSectorSize;
// A picture's buffer is reserved up front so that it rarely grows, but at most at 16 MiB: a
// reservation beyond the C library's largest heap block (32 MiB) is a fresh mapping every
// time, whose pages are faulted in anew for every picture and cost a third of a search's
// time; smaller blocks are reused from picture to picture. Larger pictures grow the buffer.
constexpr std::int64_t kLargestReservation = std::int64_t{16} << 20;

int progressPercent(std::uint64_t cur, std::uint64_t end) {
    // cur * 100 / end without overflowing for any 64-bit sector number.
    const std::uint64_t percent = cur / end * 100 + cur % end * 100 / end;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

std::string sectorsText(std::uint64_t cur, std::uint64_t end) {
    return fmt::format("Sectors  {} of {}", cur, end);
}

// One window of a pass: its first sector and how many sectors of it the source holds (a
// window at or past the source's end holds none and ends the pass).
struct Window {
    std::uint64_t first = 0;
    std::uint64_t sectors = 0;
};

// Sectors the source does not hold are neither asked for nor examined: the buffer would still
// hold an earlier window's bytes there and find its pictures again. A source that cannot tell
// its size (0) is asked for whole windows.
Window windowAt(std::uint64_t first, std::uint64_t sourceSectors) {
    std::uint64_t sectors = kCarvingWindowSectors;
    if (sourceSectors != 0) {
        sectors = first >= sourceSectors ? 0 : std::min(sectors, sourceSectors - first);
    }
    return {first, sectors};
}

// The window after `window`; none when `window` reaches the end of the range.
std::optional<Window> windowAfter(const Window& window, SectorRange range,
                                  std::uint64_t sourceSectors) {
    if (range.end - window.first <= kCarvingWindowSectors) {
        return std::nullopt;
    }
    return windowAt(window.first + kCarvingWindowSectors, sourceSectors);
}

// The collection state of one run of a pass.
class Collector {
  public:
    Collector(PassKind kind, std::int32_t firstItemIndex, PictureSink& sink)
        : kind_(kind), itemIndex_(firstItemIndex), sink_(sink) {}

    // Examines the sectors of one window in disk order. `window` holds whole sectors; the
    // first is sector `firstSector` of the source.
    void examine(ByteSpan window, std::uint64_t firstSector, const SignatureMatcher& matcher) {
        const std::size_t sectors = window.size() / kSectorSize;
        runStart_ = 0;
        runLength_ = 0;
        for (std::size_t j = 0; j < sectors; ++j) {
            const ByteSpan sector = window.subspan(j * kSectorSize, kSectorSize);
            const FileType* entry = matcher.match(sector);
            if (entry != nullptr) {
                if (open_) {
                    finish(window);
                }
                start(*entry, firstSector + j, j);
            } else if (open_) {
                if (byteCount_ < maxSize_) {
                    ++runLength_;
                    byteCount_ += kSectorSize;
                } else {
                    finish(window);
                }
            }
        }
        flushRun(window);
    }

    // Finishes the picture still being collected, if there is one.
    void finishOpen() {
        if (open_) {
            finish({});
        }
    }

    std::uint64_t finished() const { return finished_; }
    // Item indexes are 32-bit where they leave the pass; counted wider here so that a search
    // finding more than 2^31 pictures (an empty signature on a 1 TiB disk) wraps instead of
    // overflowing.
    std::int32_t itemIndex() const { return static_cast<std::int32_t>(itemIndex_); }

  private:
    void start(const FileType& entry, std::uint64_t sector, std::size_t j) {
        open_ = true;
        ++nameCounter_;
        entry_ = &entry;
        firstSector_ = sector;
        maxSize_ = entry.maxSizeBytes();
        bytes_ = {};
        bytes_.reserve(static_cast<std::size_t>(
            std::clamp<std::int64_t>(maxSize_, kSectorSize, kLargestReservation)));
        byteCount_ = kSectorSize;
        runStart_ = j;
        runLength_ = 1;
    }

    // Moves the sectors collected in this window since the last flush into the picture.
    void flushRun(ByteSpan window) {
        if (runLength_ > 0) {
            const ByteSpan run = window.subspan(runStart_ * kSectorSize, runLength_ * kSectorSize);
            bytes_.insert(bytes_.end(), run.begin(), run.end());
        }
        runLength_ = 0;
    }

    void finish(ByteSpan window) {
        flushRun(window);
        FinishedPicture picture;
        picture.name = pictureName(kind_, nameCounter_, entry_->extension);
        picture.itemIndex = itemIndex();
        picture.firstSector = firstSector_;
        picture.bytes = std::move(bytes_);
        picture.extension = entry_->extension;
        picture.remark = entry_->remark;
        bytes_ = {};
        open_ = false;
        byteCount_ = 0;
        sink_.AddThumbnail(std::move(picture));
        ++itemIndex_;
        ++finished_;
    }

    PassKind kind_;
    std::int64_t itemIndex_;
    PictureSink& sink_;
    std::uint64_t finished_ = 0;
    std::int64_t nameCounter_ = 0;

    bool open_ = false;
    const FileType* entry_ = nullptr;
    std::uint64_t firstSector_ = 0;
    std::int64_t maxSize_ = 0;
    std::int64_t byteCount_ = 0;  // collected so far, including the pending run
    std::vector<std::byte> bytes_;

    // Sectors of the current window that belong to the open picture but are not copied yet:
    // they are copied in one piece when the run ends.
    std::size_t runStart_ = 0;
    std::size_t runLength_ = 0;
};

}  // namespace

std::string pictureName(PassKind kind, std::int64_t number, std::string_view extension) {
    const std::string_view prefix = kind == PassKind::General ? "VOKA" : "MEXU";
    return fmt::format("{}{:05}{}", prefix, number, extension);
}

std::string_view searchModeText(PassKind kind) {
    return kind == PassKind::General
               ? "(Currently performing Search based on:  QVX General Dararevi Procedure)"
               : "(Currently performing Search based on:  QVX Thorough Scanning Algorithm)";
}

PassResult runCarvingPass(SectorSource& source, SectorRange range, const SignatureTable& table,
                          PassKind kind, std::int32_t firstItemIndex, PictureSink& sink,
                          EngineObserver& observer, std::stop_token stop) {
    observer.onText(TextField::DirectoriesFound, "0");
    observer.onText(TextField::BootSectorsFound, "0");
    observer.onText(TextField::ProgressLabel, sectorsText(range.start, range.end));
    observer.onText(TextField::SearchModeLabel, searchModeText(kind));

    const SignatureMatcher matcher(table);
    Collector collector(kind, firstItemIndex, sink);
    const std::uint64_t sourceSectors = source.sectorCount();
    PassResult result;

    // One window is read at a time, on this thread: the source is held open for the search,
    // so the kernel's own read-ahead keeps the device busy while a window is examined, and a
    // pass that stops never asks for a window it will not examine.
    std::vector<std::byte> buffer(kWindowBytes);
    std::optional<Window> window;
    if (range.start < range.end) {
        window = windowAt(range.start, sourceSectors);
    }
    while (window) {
        if (stop.stop_requested()) {
            result.stopped = true;
            break;
        }
        observer.onText(TextField::ProgressLabel, sectorsText(window->first, range.end));
        if (window->sectors == 0) {
            break;
        }
        const std::span<std::byte> bytes(buffer.data(), window->sectors * kSectorSize);
        (void)source.readSectors(window->first, static_cast<std::uint32_t>(window->sectors), bytes);
        collector.examine(bytes, window->first, matcher);
        observer.onProgress(progressPercent(window->first, range.end), "Completed ");
        window = windowAfter(*window, range, sourceSectors);
    }

    if (!result.stopped) {
        collector.finishOpen();
    }
    result.picturesFinished = collector.finished();
    result.nextItemIndex = collector.itemIndex();
    return result;
}

SearchResult runPictureSearch(SectorSource& source, SectorRange range,
                              const SignatureTable& general, const SignatureTable* thorough,
                              PictureSink& sink, EngineObserver& observer, std::stop_token stop) {
    const std::shared_ptr<void> held = source.hold();
    SearchResult result;
    result.general =
        runCarvingPass(source, range, general, PassKind::General, 0, sink, observer, stop);
    if (thorough != nullptr && !result.general.stopped) {
        result.thorough = runCarvingPass(source, range, *thorough, PassKind::Thorough,
                                         result.general.nextItemIndex, sink, observer, stop);
    }
    return result;
}

}  // namespace qvx
