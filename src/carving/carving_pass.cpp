#include "carving/carving_pass.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "carving/jpeg_scan_follower.h"
#include "carving/jpeg_validation.h"
#include "carving/picture_end.h"
#include "carving/picture_header.h"
#include "carving/reassembly.h"
#include "carving/signature_matcher.h"
#include "carving/tiff_validation.h"
#include "carving/volume_blocks.h"
#include "carving/window_read_ahead.h"

namespace qvx {

namespace {

constexpr std::size_t kWindowBytes = std::size_t{kCarvingWindowSectors} * kSectorSize;
// A picture's buffer is reserved up front so that it rarely grows, but at most at 16 MiB: a
// reservation beyond the C library's largest heap block (32 MiB) is a fresh mapping every
// time, whose pages are faulted in anew for every picture and cost a third of a search's
// time; smaller blocks are reused from picture to picture. Larger pictures grow the buffer.
constexpr std::int64_t kLargestReservation = std::int64_t{16} << 20;
// A JPEG whose first scan has not begun within this many bytes is kept whole: its header is
// walked again at every window, and headers (thumbnails included) are far smaller.
constexpr std::size_t kLargestJpegHead = std::size_t{1} << 20;
constexpr std::size_t kFirstHeadStep = std::size_t{16} * kSectorSize;
// Sectors a TIFF's strips are decoded into past a signature inside its extent, to tell whether
// the picture there is another file: another file's first bytes stop any checked coding soon.
constexpr std::size_t kTiffLookAhead = 8;

int progressPercent(std::uint64_t cur, std::uint64_t end) {
    // cur * 100 / end without overflowing for any 64-bit sector number.
    const std::uint64_t percent = cur / end * 100 + cur % end * 100 / end;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

// The bytes of the whole sectors that hold `bytes`.
std::uint64_t sectorBytes(std::uint64_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize * kSectorSize;
}

std::string sectorsText(std::uint64_t cur, std::uint64_t end) {
    return fmt::format("Sectors  {} of {}", cur, end);
}

// One window of a pass: its first sector and how many of its sectors are examined.
struct Window {
    std::uint64_t first = 0;
    std::uint64_t sectors = 0;
};

// The window at `first`, cut at the range's end (sectors past it belong to another search: a
// neighbouring partition, or sectors the user left out) and at the source's end (the buffer
// would still hold an earlier window's bytes there and find its pictures again). A source
// that cannot tell its size (0) is asked up to the range's end. A window past the source's
// end holds no sector and ends the pass.
Window windowAt(std::uint64_t first, SectorRange range, std::uint64_t sourceSectors) {
    std::uint64_t sectors = std::min<std::uint64_t>(kCarvingWindowSectors, range.end - first);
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
    return windowAt(window.first + kCarvingWindowSectors, range, sourceSectors);
}

// The pictures that an earlier pass over the same range found, as runs of sectors (ascending,
// not overlapping), asked about sectors in ascending order.
class EarlierPictures {
  public:
    explicit EarlierPictures(const std::vector<SectorRun>* runs) : runs_(runs) {}
    // Whether `sector` is the first sector of one of them, or lies inside one.
    bool starts(std::uint64_t sector) { return at(sector) == Where::Start; }
    bool holds(std::uint64_t sector) { return at(sector) != Where::Outside; }

  private:
    enum class Where { Outside, Start, Inside };
    Where at(std::uint64_t sector) {
        if (runs_ == nullptr) {
            return Where::Outside;
        }
        while (next_ < runs_->size() && (*runs_)[next_].end() <= sector &&
               (*runs_)[next_].first < sector) {
            ++next_;
        }
        if (next_ == runs_->size() || (*runs_)[next_].first > sector) {
            return Where::Outside;
        }
        return (*runs_)[next_].first == sector ? Where::Start : Where::Inside;
    }

    const std::vector<SectorRun>* runs_;
    std::size_t next_ = 0;
};

// The collection state of one run of a pass.
//
// A sink that reads the pictures' bytes from the source itself (or never) gets them measured
// without copies where that is safe: a JPEG's sectors are copied only until its first scan
// begins, and its scan is then followed in the windows as they are read. Where the follower
// cannot tell the end for sure (another scan, damage, doubtful blocks, no end), the sectors
// collected so far are read again from the source (from the page cache) and the picture is
// measured from all its bytes, as for a sink that keeps them. A picture that outgrows its
// reserved buffer is not copied on either: its other sectors are read back in one go when it
// is finished.
//
// A picture whose collected bytes settle where it ends (a TIFF's directories all read, a PNG's
// IEND, a BMP's declared size) is finished there instead of running on to the next signature:
// the sectors after it are free again, and none of them is held. For such a sink nothing is
// copied past the bytes that settled it, and the finished picture is left on the source.
class Collector {
  public:
    Collector(SectorSource& source, PassKind kind, std::int32_t firstItemIndex, PictureSink& sink,
              const std::vector<SectorRun>* earlier)
        : source_(source),
          kind_(kind),
          itemIndex_(firstItemIndex),
          sink_(sink),
          keepBytes_(sink.needsBytes()),
          earlier_(earlier) {}

    // Examines the sectors of one window in disk order. `window` holds whole sectors; the
    // first is sector `firstSector` of the source.
    void examine(ByteSpan window, std::uint64_t firstSector, const SignatureMatcher& matcher) {
        const std::size_t sectors = window.size() / kSectorSize;
        runStart_ = 0;
        runLength_ = 0;
        for (std::size_t j = 0; j < sectors; ++j) {
            if (open_ && reachedSettledEnd()) {
                finish(window);
            }
            const ByteSpan sector = window.subspan(j * kSectorSize, kSectorSize);
            std::optional<PictureFormat> format;
            const FileType* entry = matcher.matchAccepted(sector, [&](const FileType& candidate) {
                format = openedFormat(sector, candidate);
                return format.has_value();
            });
            const std::uint64_t here = firstSector + j;
            if (entry != nullptr && open_ && byteCount_ < maxSize_ &&
                insideOpenPicture(window, j)) {
                entry = nullptr;  // a picture inside this one's structure: part of it
            }
            // Inside a picture that the earlier pass found, nothing starts; where one of them
            // starts, the picture being collected ends.
            if (entry != nullptr && earlier_.holds(here) && !earlier_.starts(here)) {
                entry = nullptr;
            }
            if (entry != nullptr) {
                if (open_) {
                    finish(window);
                }
                if (!earlier_.starts(here)) {
                    start(*entry, *format, here, j);
                }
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
        // Settled within this window: finished now, so that the next window is read only for
        // what it holds.
        if (open_ && reachedSettledEnd()) {
            finish(window);
        }
    }

    // Finishes the picture still being collected, if there is one.
    void finishOpen() {
        if (open_) {
            finish({});
        }
    }

    // Called with each picture whose end was not found, before it leaves the pass.
    void onIncomplete(std::function<void(FinishedPicture&)> hook) {
        onIncomplete_ = std::move(hook);
    }

    // Asked whether a JPEG near a break, `sectors` long from `first` by its segment walk, may
    // hold another picture's pieces; only then is it decoded. Unset: every one is.
    void onNearBreak(std::function<bool(std::uint64_t first, std::uint64_t sectors)> hook) {
        mayHoldPieces_ = std::move(hook);
    }

    // Asked for the length of a JPEG that must be decoded, in case it was decoded whole before.
    void onDecodedBefore(std::function<std::optional<std::uint64_t>(std::uint64_t first)> hook) {
        decodedBefore_ = std::move(hook);
    }

    // Decodes a JPEG that must be decoded (collected from `first`). Unset: validateJpeg.
    void onDecode(std::function<JpegValidation(std::uint64_t first, ByteSpan bytes)> hook) {
        decode_ = std::move(hook);
    }

    std::uint64_t finished() const { return finished_; }
    bool collecting() const { return open_; }
    std::vector<SectorRun> takeRuns() { return std::move(runs_); }
    // Item indexes are 32-bit where they leave the pass; counted wider here so that a search
    // finding more than 2^31 pictures (an empty signature on a 1 TiB disk) wraps instead of
    // overflowing.
    std::int32_t itemIndex() const { return static_cast<std::int32_t>(itemIndex_); }

  private:
    void start(const FileType& entry, PictureFormat format, std::uint64_t sector, std::size_t j) {
        open_ = true;
        ++nameCounter_;
        entry_ = &entry;
        format_ = format;
        firstSector_ = sector;
        maxSize_ = entry.maxSizeBytes();
        settledEnd_.reset();
        tiffDecodable_ = false;
        reserved_ = static_cast<std::size_t>(
            std::clamp<std::int64_t>(maxSize_, kSectorSize, kLargestReservation));
        bytes_.clear();
        bytes_.reserve(reserved_);
        keeping_ = !keepBytes_ && format == PictureFormat::Jpeg && !nearBreak(sector)
                       ? Keeping::Head
                       : Keeping::All;
        follower_.reset();
        byteCount_ = kSectorSize;
        runStart_ = j;
        runLength_ = 1;
    }

    // Whether the next sector lies inside the structure of the open picture (a segment,
    // chunk, box or declared extent that its collected bytes show running on past them).
    // `j` is the next sector's place in the window.
    bool insideOpenPicture(ByteSpan window, std::size_t j) {
        if (format_ == PictureFormat::Unknown) {
            return false;
        }
        flushRun(window);
        runStart_ = j;
        if (keeping_ == Keeping::Following) {
            return false;  // inside a scan nothing is proved, after its end nothing is inside
        }
        if (format_ == PictureFormat::Tiff && tiffBreaksAt(window, j)) {
            return false;
        }
        if (settledEnd_) {
            return *settledEnd_ > static_cast<std::uint64_t>(byteCount_);
        }
        if (keeping_ == Keeping::Deferred) {
            keepAll();
        }
        const StructureWalk walk = walkStructure(format_, ByteSpan(bytes_));
        return walk.reach > bytes_.size();
    }

    // Whether the open TIFF's strips fail to decode on into the next sectors (`j` on in the
    // window): it broke before them, and the picture that starts there is another file.
    bool tiffBreaksAt(ByteSpan window, std::size_t j) {
        if (settledEnd_ && !tiffDecodable_) {
            return false;  // nothing in it is decoded
        }
        if (keeping_ == Keeping::Deferred) {
            keepAll();
        }
        const std::size_t kept = bytes_.size();
        const ByteSpan next =
            window.subspan(j * kSectorSize,
                           std::min(window.size() / kSectorSize - j, kTiffLookAhead) * kSectorSize);
        bytes_.insert(bytes_.end(), next.begin(), next.end());
        const bool breaks = tiffExtent(ByteSpan(bytes_)).length < bytes_.size();
        bytes_.resize(kept);
        return breaks;
    }

    // Moves the sectors collected in this window since the last flush into the picture (or
    // follows its scan through them).
    void flushRun(ByteSpan window) {
        if (runLength_ > 0) {
            ByteSpan run = window.subspan(runStart_ * kSectorSize, runLength_ * kSectorSize);
            // A JPEG's head is copied a little at a time (each step as long as the head so
            // far), so that its scan is followed from soon after it begins.
            while (keeping_ == Keeping::Head && !run.empty()) {
                const std::size_t step =
                    std::min(run.size(), std::max(kFirstHeadStep, bytes_.size()));
                bytes_.insert(bytes_.end(), run.begin(), run.begin() + static_cast<long>(step));
                run = run.subspan(step);
                startFollowing();
            }
            if (keeping_ == Keeping::Following) {
                follower_->follow(run);
                if (follower_->state() == JpegScanFollower::State::Lost) {
                    keepAll();
                }
            } else if (keeping_ == Keeping::All && !keepBytes_ &&
                       bytes_.size() + run.size() > reserved_) {
                // Growing the buffer would copy it into fresh memory again and again (a
                // camera RAW is 20-80 MB): the rest is read once, when it is needed.
                keeping_ = Keeping::Deferred;
            } else if (keeping_ != Keeping::Deferred) {
                bytes_.insert(bytes_.end(), run.begin(), run.end());
                settle();
            }
        }
        runLength_ = 0;
    }

    // Notes where the picture ends once the bytes kept settle it. Only the bytes within the
    // reserved buffer are asked, so that a sink that keeps every byte and one that does not
    // (whose copy stops there) finish the picture at the same sector.
    void settle() {
        if (settledEnd_ || keeping_ != Keeping::All || bytes_.size() > reserved_) {
            return;
        }
        settledEnd_ = settledEnd(format_, ByteSpan(bytes_));
        // A TIFF whose strips decode is checked by them when it is finished: its bytes are
        // kept.
        tiffDecodable_ = settledEnd_ && format_ == PictureFormat::Tiff &&
                         validateTiff(ByteSpan(bytes_)).decodable;
        if (settledEnd_ && !keepBytes_ && !tiffDecodable_) {
            keeping_ = Keeping::Deferred;  // nothing more is needed to measure it
        }
    }

    bool reachedSettledEnd() const {
        return settledEnd_ && *settledEnd_ <= static_cast<std::uint64_t>(byteCount_);
    }

    // Once a JPEG's first scan has begun, its sectors need not be kept to find its end.
    void startFollowing() {
        if (bytes_.size() > kLargestJpegHead) {
            keeping_ = Keeping::All;
            return;
        }
        if (const auto scanData = jpegOpenScan(ByteSpan(bytes_))) {
            follower_.emplace(ByteSpan(bytes_), *scanData);
            bytes_.clear();
            keeping_ = Keeping::Following;
        }
    }

    // Reads the sectors collected so far and not kept again, to keep them all from now on.
    // Those that cannot be read come as zeros, as they came to the pass (which has counted
    // them).
    void keepAll() {
        const std::size_t kept = bytes_.size();
        bytes_.resize(static_cast<std::size_t>(byteCount_));
        UnreadableSectors again;
        for (std::size_t done = kept; done < bytes_.size();) {
            const std::size_t sectors =
                std::min<std::size_t>((bytes_.size() - done) / kSectorSize, kCarvingWindowSectors);
            readRun(source_, firstSector_ + done / kSectorSize, static_cast<std::uint32_t>(sectors),
                    std::span<std::byte>(bytes_.data() + done, sectors * kSectorSize), again);
            done += sectors * kSectorSize;
        }
        keeping_ = Keeping::All;
        follower_.reset();
    }

    // Whether a picture starting at `sector` may hold pieces of a picture broken before it: a
    // piece of another JPEG's scan, between this one's own pieces, passes for more of its scan
    // up to that JPEG's end marker. Such pictures are decoded. Where no picture broke, pictures
    // are in one piece as a rule, and the segment walk is believed.
    bool nearBreak(std::uint64_t sector) const {
        return lastBreak_ &&
               (sector < *lastBreak_ || sector - *lastBreak_ <= kReassemblyLimits.searchSectors);
    }

    // The open picture broke: `bytes` from sector `first` are its own, or lie between its
    // pieces.
    void noteBreak(std::uint64_t first, std::uint64_t bytes) {
        const std::uint64_t end = first + (bytes + kSectorSize - 1) / kSectorSize;
        lastBreak_ = std::max(lastBreak_.value_or(0), end);
    }

    // Where a followed JPEG ends, when the follower is sure of it.
    std::optional<PictureExtent> followedExtent() const {
        if (keeping_ != Keeping::Following ||
            follower_->state() != JpegScanFollower::State::Ended || follower_->doubtful()) {
            return std::nullopt;
        }
        return PictureExtent{follower_->end(), true};
    }

    // Where the picture ends by its structure. A JPEG's scans are decoded as well where the
    // segment walk leaves doubt (no end, several scans, blocks in the scan that entropy-coded
    // data never holds: zeros, text) or when `decode` asks (a picture near a break, unless the
    // reassembly knows every broken picture's pieces and none lies in it), since the walk takes
    // whatever lies between two pieces for more of the scan. Decoding runs at a fraction of the
    // reading speed, so an intact picture in one piece is not decoded here.
    PictureExtent measuredExtent(bool decode) const {
        if (format_ == PictureFormat::Tiff) {
            return tiffExtent(ByteSpan(bytes_));  // its strips decoded where their coding allows
        }
        if (format_ != PictureFormat::Jpeg) {
            return pictureExtent(ByteSpan(bytes_));
        }
        const JpegExtent walked = jpegExtent(ByteSpan(bytes_));
        if (decode && mayHoldPieces_) {
            decode = mayHoldPieces_(firstSector_,
                                    (walked.extent.length + kSectorSize - 1) / kSectorSize);
        }
        if (!walked.doubtful && !decode) {
            return walked.extent;
        }
        if (const auto length = decodedBefore_ ? decodedBefore_(firstSector_) : std::nullopt;
            length && *length <= bytes_.size()) {
            return {static_cast<std::size_t>(*length), true};  // decoding these bytes ends there
        }
        const JpegValidation decoding =
            decode_ ? decode_(firstSector_, ByteSpan(bytes_)) : validateJpeg(bytes_);
        return decoding.decoded ? PictureExtent{decoding.valid, decoding.ended} : walked.extent;
    }

    void finish(ByteSpan window) {
        flushRun(window);
        std::optional<PictureExtent> known = followedExtent();
        const bool settled = reachedSettledEnd();
        if (settled) {
            // The sectors collected past the end are no part of it.
            known = PictureExtent{static_cast<std::size_t>(*settledEnd_), true};
            byteCount_ = static_cast<std::int64_t>(sectorBytes(*settledEnd_));
            if (bytes_.size() > static_cast<std::size_t>(byteCount_)) {
                bytes_.resize(static_cast<std::size_t>(byteCount_));
            }
            if (tiffDecodable_) {
                // Its strips may hold what lies between its pieces: cut where one fails.
                if (keeping_ == Keeping::Deferred) {
                    keepAll();
                }
                known = tiffExtent(ByteSpan(bytes_));
                if (!known->complete) {
                    known.reset();
                }
            }
        }
        if (!known && (keeping_ == Keeping::Following || keeping_ == Keeping::Deferred)) {
            keepAll();
        }
        const PictureExtent extent = known ? *known : measuredExtent(nearBreak(firstSector_));
        FinishedPicture picture;
        picture.name = pictureName(kind_, nameCounter_, entry_->extension);
        picture.itemIndex = itemIndex();
        picture.firstSector = firstSector_;
        picture.collected = static_cast<std::uint64_t>(byteCount_);
        if (!known || (settled && keepBytes_)) {
            picture.bytes = std::move(bytes_);
            bytes_ = {};
        }
        picture.extension = entry_->extension;
        picture.remark = entry_->remark;
        picture.length = extent.length;
        picture.complete = extent.complete;
        follower_.reset();
        open_ = false;
        byteCount_ = 0;
        // A picture of a known format holds the sectors up to its end; of any other, nothing
        // tells how far it goes: only its first sector is its own.
        runs_.push_back({firstSector_, format_ == PictureFormat::Unknown
                                           ? 1
                                           : (extent.length + kSectorSize - 1) / kSectorSize});
        if (!picture.complete) {
            noteBreak(firstSector_, picture.collectedBytes());
            if (onIncomplete_) {
                onIncomplete_(picture);
            }
            // Joined or not, its pieces may lie between those of the pictures after it.
            for (const PicturePiece& piece : picture.pieces) {
                noteBreak(piece.firstSector, piece.length);
            }
        }
        sink_.AddThumbnail(std::move(picture));
        ++itemIndex_;
        ++finished_;
    }

    SectorSource& source_;
    PassKind kind_;
    std::int64_t itemIndex_;
    PictureSink& sink_;
    bool keepBytes_;  // the sink reads the bytes from FinishedPicture::bytes
    EarlierPictures earlier_;
    std::uint64_t finished_ = 0;
    std::int64_t nameCounter_ = 0;
    std::vector<SectorRun> runs_;  // the finished pictures' kept sectors
    std::function<void(FinishedPicture&)> onIncomplete_;
    std::function<bool(std::uint64_t, std::uint64_t)> mayHoldPieces_;
    std::function<std::optional<std::uint64_t>(std::uint64_t)> decodedBefore_;
    std::function<JpegValidation(std::uint64_t, ByteSpan)> decode_;

    bool open_ = false;
    const FileType* entry_ = nullptr;
    PictureFormat format_ = PictureFormat::Unknown;
    std::uint64_t firstSector_ = 0;
    std::int64_t maxSize_ = 0;
    std::int64_t byteCount_ = 0;  // collected so far, including the pending run
    std::vector<std::byte> bytes_;
    std::size_t reserved_ = 0;  // bytes_ reserved for the open picture
    // Where the open picture ends, once the bytes kept settle it.
    std::optional<std::uint64_t> settledEnd_;
    bool tiffDecodable_ = false;  // a settled TIFF whose strips are decoded
    // How the open picture's sectors are kept: all copied into bytes_; a JPEG's copied until
    // its first scan begins; the scan followed through the windows, nothing copied; those
    // past the reserved buffer left on the source, to be read back at once when needed.
    enum class Keeping { All, Head, Following, Deferred };
    Keeping keeping_ = Keeping::All;
    std::optional<JpegScanFollower> follower_;
    // Where the furthest piece of a picture found broken ends (or its collection, when it was
    // not joined): pieces of it may lie in the pictures up to there and a little after.
    std::optional<std::uint64_t> lastBreak_;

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

namespace {

// What a pass may be told besides its table: the pictures of an earlier pass; something to do
// with each window it examines; which windows it must read at all (given whether a picture is
// being collected when the window starts). A window it need not read is passed over with its
// texts and progress as if it had been examined.
struct PassHooks {
    const std::vector<SectorRun>* earlier = nullptr;
    std::function<void(ByteSpan window, std::uint64_t firstSector)> onWindow;
    std::function<bool(std::uint64_t windowFirst, bool collecting)> mustRead;
};

PassResult runPass(SectorSource& source, SectorRange range, const SignatureTable& table,
                   PassKind kind, std::int32_t firstItemIndex, PictureSink& sink,
                   EngineObserver& observer, std::stop_token stop, const PassHooks& hooks) {
    observer.onText(TextField::DirectoriesFound, "0");
    observer.onText(TextField::BootSectorsFound, "0");
    observer.onText(TextField::ProgressLabel, sectorsText(range.start, range.end));
    observer.onText(TextField::SearchModeLabel, searchModeText(kind));

    const std::uint64_t sourceSectors = source.sectorCount();
    // A pass that examines every window reads them ahead, on a thread of its own; its other
    // reads of the source take turns with that thread's. A pass that reads only some windows
    // (chosen as it goes) reads each when it comes to it.
    std::optional<WindowReadAhead> ahead;
    if (!hooks.mustRead && range.start < range.end) {
        ahead.emplace(source, range.start,
                      sourceSectors != 0 ? std::min(range.end, sourceSectors) : range.end,
                      kCarvingWindowSectors);
    }
    SectorSource& reads = ahead ? ahead->source() : source;
    const SignatureMatcher matcher(table);
    Collector collector(reads, kind, firstItemIndex, sink, hooks.earlier);
    RangeReassembler reassembler(reads, range.start, range.end);
    collector.onIncomplete([&](FinishedPicture& picture) { reassembler.reassemble(picture); });
    collector.onNearBreak([&](std::uint64_t first, std::uint64_t sectors) {
        return reassembler.mayHoldPieces(first, sectors);
    });
    collector.onDecodedBefore([&](std::uint64_t first) { return reassembler.wholeLength(first); });
    collector.onDecode(
        [&](std::uint64_t first, ByteSpan bytes) { return reassembler.measureJpeg(first, bytes); });
    PassResult result;

    std::vector<std::byte> buffer;  // the windows read on this thread
    std::optional<Window> window;
    if (range.start < range.end) {
        window = windowAt(range.start, range, sourceSectors);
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
        std::optional<ByteSpan> bytes;
        if (ahead) {
            std::optional<WindowReadAhead::Window> read = ahead->next();
            if (!read) {
                break;
            }
            result.unreadable.merge(read->unreadable);
            bytes = read->bytes;
        } else if (!hooks.mustRead || hooks.mustRead(window->first, collector.collecting())) {
            buffer.resize(kWindowBytes);
            const std::span<std::byte> into(buffer.data(), window->sectors * kSectorSize);
            readRun(source, window->first, static_cast<std::uint32_t>(window->sectors), into,
                    result.unreadable);
            bytes = into;
        }
        if (bytes) {
            // A device that stopped answering has nothing more to give: the pictures found
            // so far are finished with what they hold, as at the range's end.
            if (result.unreadable.stoppedAnsweringAt()) {
                break;
            }
            collector.examine(*bytes, window->first, matcher);
            if (hooks.onWindow) {
                hooks.onWindow(*bytes, window->first);
            }
        }
        // The share of the chosen range examined so far: a range near the end of a disk starts
        // at 0 %, not at its first sector's share of the disk.
        observer.onProgress(
            progressPercent(window->first + window->sectors - range.start, range.end - range.start),
            "Completed ");
        window = windowAfter(*window, range, sourceSectors);
    }

    if (!result.stopped) {
        collector.finishOpen();
    }
    result.found = collector.finished();
    result.pictures = collector.takeRuns();
    result.nextItemIndex = collector.itemIndex();
    return result;
}

// The sectors of a range where a table has a match that opens a picture, noted while another
// pass reads them, so that a following pass with that table reads only the windows where one of
// them lies outside the earlier pass's pictures (a match at or inside one of those opens
// nothing), and those its own pictures run through: one read of the disk serves both passes.
// A table with an empty signature matches everywhere; then every window is read.
class SectorsWithMatches {
  public:
    explicit SectorsWithMatches(const SignatureTable& table)
        : matcher_(table),
          everywhere_(std::any_of(table.begin(), table.end(),
                                  [](const FileType& entry) { return entry.signature.empty(); })) {}

    // Windows come in ascending order.
    void note(ByteSpan window, std::uint64_t firstSector) {
        const std::size_t sectors = window.size() / kSectorSize;
        for (std::size_t j = 0; j < sectors && !everywhere_; ++j) {
            const ByteSpan sector = window.subspan(j * kSectorSize, kSectorSize);
            const FileType* entry = matcher_.matchAccepted(sector, [&](const FileType& candidate) {
                return openedFormat(sector, candidate).has_value();
            });
            if (entry != nullptr) {
                sectors_.push_back(firstSector + j);
            }
        }
    }

    // Whether a match lies in sectors [first, end) outside the `earlier` pictures (ascending,
    // not overlapping).
    bool holdsMatchOutside(std::uint64_t first, std::uint64_t end,
                           const std::vector<SectorRun>& earlier) const {
        if (everywhere_) {
            return true;
        }
        for (auto at = std::lower_bound(sectors_.begin(), sectors_.end(), first);
             at != sectors_.end() && *at < end; ++at) {
            // The last picture starting at or before the match.
            const auto after = std::upper_bound(
                earlier.begin(), earlier.end(), *at,
                [](std::uint64_t sector, const SectorRun& run) { return sector < run.first; });
            if (after == earlier.begin() || std::prev(after)->end() <= *at) {
                return true;
            }
        }
        return false;
    }

  private:
    SignatureMatcher matcher_;
    bool everywhere_;
    std::vector<std::uint64_t> sectors_;
};

}  // namespace

PassResult runCarvingPass(SectorSource& source, SectorRange range, const SignatureTable& table,
                          PassKind kind, std::int32_t firstItemIndex, PictureSink& sink,
                          EngineObserver& observer, std::stop_token stop,
                          const std::vector<SectorRun>* earlier) {
    return runPass(source, range, table, kind, firstItemIndex, sink, observer, stop,
                   {.earlier = earlier, .onWindow = {}, .mustRead = {}});
}

SearchResult runPictureSearch(SectorSource& source, SectorRange range,
                              const SignatureTable& general, const SignatureTable* thorough,
                              PictureSink& sink, EngineObserver& observer, std::stop_token stop) {
    const std::shared_ptr<void> held = source.hold();
    SearchResult result;
    if (thorough == nullptr || range.start >= range.end) {
        result.general =
            runCarvingPass(source, range, general, PassKind::General, 0, sink, observer, stop);
        return result;
    }
    // While the General pass reads the range, the sectors where the Thorough table matches are
    // noted; the Thorough pass then reads only the windows where one lies outside the General
    // pass's pictures and the ones its own pictures run through (the page cache usually still
    // holds them). Its texts, names and items are as if it read all.
    SectorsWithMatches matches(*thorough);
    result.general = runPass(
        source, range, general, PassKind::General, 0, sink, observer, stop,
        {.earlier = nullptr,
         .onWindow = [&](ByteSpan window, std::uint64_t first) { matches.note(window, first); },
         .mustRead = {}});
    if (!result.general.stopped && !result.general.unreadable.stoppedAnsweringAt()) {
        result.thorough =
            runPass(source, range, *thorough, PassKind::Thorough, result.general.nextItemIndex,
                    sink, observer, stop,
                    {.earlier = &result.general.pictures,
                     .onWindow = {},
                     .mustRead = [&](std::uint64_t first, bool collecting) {
                         return collecting ||
                                matches.holdsMatchOutside(first, first + kCarvingWindowSectors,
                                                          result.general.pictures);
                     }});
    }
    return result;
}

}  // namespace qvx
