#include "carving/reassembly.h"

#include <algorithm>

#include "carving/continuation_candidates.h"
#include "carving/gif_validation.h"
#include "carving/jpeg_validation.h"
#include "carving/picture_format.h"
#include "carving/png_validation.h"
#include "carving/tiff_validation.h"
#include "core/engine_step.h"

namespace qvx {

namespace {

constexpr std::uint64_t sectorsFor(std::uint64_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize;
}

// Sectors read at least when a piece runs on past what was read of it.
constexpr std::uint64_t kFirstExtension = 64;

// The most bytes one code and its extra bits span.
constexpr std::size_t kCodeBytes = 8;

// A join is followed only where at most this fraction of the bytes after it (1 in ...) lies
// outside what a TIFF's validation checks (a few bytes of padding between two strips).
constexpr std::size_t kUncheckedAfterJoin = 64;

// What the search needs of a format: which sectors may begin one of its pieces.
struct FormatChecks {
    PictureFormat format = PictureFormat::Jpeg;

    bool mayContinue(ByteSpan sector) const {
        return format == PictureFormat::Jpeg ? mayContinueJpeg(sector) : mayContinueAny(sector);
    }
};

// The validation of a chain of pieces (a JPEG's leaves the DC trail the joins are checked
// against). A JPEG's is taken up again where the chain's bytes it was last given ran out, so
// that each continuation tried is decoded from the break, not from the picture's start; a copy
// is one such point, tried with several continuations. A TIFF's strips are decoded each on its
// own: those the last bytes given held whole are not decoded again. A PNG or GIF is validated
// whole each time.
class ChainValidation {
  public:
    explicit ChainValidation(PictureFormat format) : format_(format) {}

    PictureValidation validate(ByteSpan bytes, JpegDcTrail& trail) {
        switch (format_) {
            case PictureFormat::Png:
                return validatePng(bytes);
            case PictureFormat::Gif:
                return validateGif(bytes);
            case PictureFormat::Tiff:
                tiff_ = validateTiff(bytes, tiff_.settled);
                return tiff_;
            default:
                return jpeg_.validate(bytes, &trail);
        }
    }

    // Bytes from the start that the next validation need not decode again.
    std::size_t resumesAt() const {
        switch (format_) {
            case PictureFormat::Jpeg:
                return jpeg_.resumesAt();
            case PictureFormat::Tiff:
                return tiff_.settled;
            default:
                return 0;
        }
    }

    // Entries of the trail the next validation keeps (a JPEG's).
    std::size_t trailKept() const { return format_ == PictureFormat::Jpeg ? jpeg_.trailKept() : 0; }

    // Goes on from a JPEG's decoding done before.
    void adopt(JpegDecoding decoding) { jpeg_ = std::move(decoding); }

    // The last validation of a TIFF: which of its bytes a check covered.
    const TiffValidation& tiff() const { return tiff_; }

  private:
    PictureFormat format_;
    JpegDecoding jpeg_;
    TiffValidation tiff_;
};

struct Piece {
    std::uint64_t first = 0;
    std::uint64_t sectors = 0;
};

// A picture being put together from pieces, depth first: at each break every candidate that
// decodes on for the minimum is followed, until one chain decodes to the picture's end.
class ChainSearch {
  public:
    ChainSearch(FormatChecks checks, const SectorFetch& read, const BlockGrid& grid,
                const ReassemblyLimits& limits, std::function<bool(std::uint64_t)> taken,
                WalkedPictures& walked, std::vector<std::byte>& walkBuffer)
        : checks_(checks),
          read_(read),
          grid_(grid),
          limits_(limits),
          taken_(std::move(taken)),
          walked_(walked),
          walkBuffer_(walkBuffer) {}

    // `validBefore`: how far the pass found the picture valid, when it decoded it (`measured`
    // may keep that decoding).
    std::optional<JoinedPicture> run(ByteSpan collected, std::uint64_t firstSector,
                                     std::optional<std::size_t> validBefore,
                                     MeasuredJpeg* measured) {
        bytes_.assign(collected.begin(), collected.end());
        pieces_ = {{firstSector, collected.size() / kSectorSize}};
        bytes_.resize(pieces_[0].sectors * kSectorSize);
        // Decoded up to a little before where the picture breaks first, and on from there: the
        // breaks tried are decoded to from that point, not from the start.
        ChainValidation base(checks_.format);
        if (validBefore) {
            const std::size_t before = (limits_.breakBlocksBack + 1) * grid_.sectors * kSectorSize;
            const std::size_t upTo =
                (*validBefore > before ? *validBefore - before : 0) / kSectorSize * kSectorSize;
            if (auto taken = measured != nullptr && checks_.format == PictureFormat::Jpeg
                                 ? measured->takeUpTo(firstSector, upTo)
                                 : std::nullopt) {
                base.adopt(std::move(taken->first));
                trail_ = std::move(taken->second);
            }
            (void)validate(base, upTo);
        }
        ChainValidation decoding = base;
        const PictureValidation first = validate(decoding);
        if (!first.decoded || first.ended || first.valid < kSectorSize) {
            return std::nullopt;
        }
        // Without restart markers, only the count of all MCUs checks a chain, and a chain that
        // wanders into the pieces of another picture coded with the same tables can meet it
        // by chance when many joins are tried: such a picture is joined from two pieces only,
        // as is a GIF (only its pixel count checks the whole chain). A PNG's chunk CRCs check
        // every piece, as a TIFF's Deflate strips' checksums do; its other codings are checked
        // by their codes and counts alone.
        const bool everyPieceChecked =
            checks_.format == PictureFormat::Png ||
            (checks_.format == PictureFormat::Jpeg && trail_.restartInterval != 0) ||
            (checks_.format == PictureFormat::Tiff && decoding.tiff().checksummed);
        maxPieces_ =
            everyPieceChecked ? limits_.maxPieces : std::min<std::size_t>(2, limits_.maxPieces);
        const auto length = grow(first, decoding, base);
        if (!length) {
            return std::nullopt;
        }
        JoinedPicture joined;
        joined.length = *length;
        std::size_t offset = 0;
        for (const Piece& piece : pieces_) {
            const std::size_t bytes =
                std::min<std::size_t>(piece.sectors * kSectorSize, *length - offset);
            joined.pieces.push_back({piece.first, bytes});
            offset += bytes;
        }
        bytes_.resize(static_cast<std::size_t>(sectorsFor(*length)) * kSectorSize);
        joined.bytes = std::move(bytes_);
        return joined;
    }

  private:
    // The first `size` bytes of the chain (all of them by default) validated by `decoding`,
    // what it decodes counted against the picture's budget.
    PictureValidation validate(ChainValidation& decoding, std::size_t size = SIZE_MAX) {
        const ByteSpan bytes = ByteSpan(bytes_).first(std::min(size, bytes_.size()));
        decoded_ += bytes.size() - std::min(bytes.size(), decoding.resumesAt());
        return decoding.validate(bytes, trail_);
    }

    bool spent() const {
        return tries_ >= limits_.triesPerPicture || decoded_ >= limits_.decodedBytesPerPicture;
    }

    // Whether `sector` is in one of the chain's pieces, or taken by another picture.
    bool unavailable(std::uint64_t sector) const {
        for (const Piece& piece : pieces_) {
            if (sector >= piece.first && sector < piece.first + piece.sectors) {
                return true;
            }
        }
        return taken_ && taken_(sector);
    }

    // Whether the picture's content runs on across every join of the chain, by the trail of
    // the whole chain (checked again when the chain is complete: a join made early had few
    // rows after it to judge by).
    bool joinsContinue(const JpegDcTrail& trail) const {
        std::size_t offset = 0;
        for (std::size_t i = 0; i + 1 < pieces_.size(); ++i) {
            offset += pieces_[i].sectors * kSectorSize;
            if (!continuesAcrossJoin(trail, offset)) {
                return false;
            }
        }
        return true;
    }

    // Whether the bytes after a join at `join` (up to the picture's valid `end`) are checked
    // by decoding: a TIFF's uncompressed strips and unread values take any bytes, and a join
    // into them proves nothing. Other formats check every byte.
    bool joinChecked(const ChainValidation& decoding, std::size_t join, std::size_t end,
                     std::size_t windowBytes) const {
        if (checks_.format != PictureFormat::Tiff) {
            return true;
        }
        const std::size_t window = std::min(windowBytes, end - std::min(end, join));
        return window > 0 &&
               decoding.tiff().uncheckedIn(join, join + window) * kUncheckedAfterJoin <= window;
    }

    // How far past a join at `join` the picture must decode before the join is followed: the
    // minimum, or (a join inside a TIFF's Deflate strip, whose wrong bytes may inflate for
    // kilobytes) through the strip's checksum.
    std::size_t bytesToProveJoin(const ChainValidation& upToBreak, std::size_t join) const {
        if (checks_.format != PictureFormat::Tiff) {
            return limits_.minJoinBytes;
        }
        const auto stripEnd = upToBreak.tiff().checksumEnd(join);
        return stripEnd ? std::clamp(*stripEnd - join, limits_.minJoinBytes,
                                     std::max(limits_.minJoinBytes, limits_.checksumJoinBytes))
                        : limits_.minJoinBytes;
    }

    // Whether every join of the chain is followed by checked bytes, and (a TIFF's) no break
    // can hide after the first join: another break would show where the next checked bytes
    // fail to decode, unless the picture's unchecked end (its last values, an uncompressed
    // strip) runs across a sector boundary.
    bool joinsChecked(const ChainValidation& decoding, std::size_t end) const {
        if (checks_.format != PictureFormat::Tiff || pieces_.size() < 2) {
            return true;
        }
        std::size_t offset = 0;
        for (std::size_t i = 0; i + 1 < pieces_.size(); ++i) {
            offset += pieces_[i].sectors * kSectorSize;
            if (!joinChecked(decoding, offset, end, limits_.minJoinBytes)) {
                return false;
            }
        }
        const std::size_t uncheckedEnd =
            std::max(decoding.tiff().checkedEnd(), pieces_[0].sectors * kSectorSize);
        return uncheckedEnd >= end || uncheckedEnd / kSectorSize == (end - 1) / kSectorSize;
    }

    // The blocks before the one where decoding failed that may hold the break: a few, or back
    // to where the bytes that failed may begin (a TIFF's Deflate strip tells a wrong byte only
    // at its checksum), within the last piece and the limit.
    std::size_t breakBlocksBack(const ChainValidation& decoding, std::uint64_t boundary,
                                const Piece& last, std::size_t lastOffset) const {
        if (checks_.format != PictureFormat::Tiff) {
            return limits_.breakBlocksBack;
        }
        const std::size_t suspect = std::max(decoding.tiff().suspectFrom, lastOffset);
        const std::uint64_t suspectBlock =
            grid_.blockStart(last.first + (suspect - lastOffset) / kSectorSize);
        const std::uint64_t blocks = (boundary - std::min(boundary, suspectBlock)) / grid_.sectors;
        return static_cast<std::size_t>(std::clamp<std::uint64_t>(
            blocks, limits_.breakBlocksBack,
            std::max(limits_.breakBlocksBack, limits_.stripBreakBlocksBack)));
    }

    // Reads on after the last piece while its sectors are free: twice what it holds, at least
    // 32 KiB (most of a small picture's rest at once). False when nothing more could be read.
    bool extendLastPiece() {
        Piece& last = pieces_.back();
        const std::uint64_t next = last.first + last.sectors;
        const std::size_t room =
            (limits_.maxPictureBytes - std::min(limits_.maxPictureBytes, bytes_.size())) /
            kSectorSize;
        std::uint64_t count =
            std::min<std::uint64_t>(std::max<std::uint64_t>(last.sectors, kFirstExtension), room);
        std::uint64_t free = 0;
        while (free < count && !unavailable(next + free)) {
            ++free;
        }
        if (free == 0) {
            return false;
        }
        const std::size_t before = bytes_.size();
        read_(next, static_cast<std::size_t>(free), bytes_);
        last.sectors += (bytes_.size() - before) / kSectorSize;
        return bytes_.size() > before;
    }

    // From the chain as it stands (`decoding` validated it, giving `v`; `base` was last given
    // the chain up to its last piece): the length of the picture when a chain of further pieces
    // decodes to its end.
    std::optional<std::size_t> grow(PictureValidation v, ChainValidation& decoding,
                                    const ChainValidation& base) {
        while (!v.ended && v.valid >= bytes_.size() && extendLastPiece()) {
            v = validate(decoding);
        }
        if (v.ended) {
            return joinsContinue(trail_) && joinsChecked(decoding, v.valid)
                       ? std::optional<std::size_t>(v.valid)
                       : std::nullopt;
        }
        if (!v.decoded || pieces_.size() >= maxPieces_) {
            return std::nullopt;
        }
        const Piece last = pieces_.back();
        const std::size_t lastOffset = bytes_.size() - last.sectors * kSectorSize;
        if (v.valid < lastOffset) {
            return std::nullopt;  // the failure lies in an earlier piece
        }
        // Decoding reports the start of the code that failed: a code that runs across the break
        // fails a few bytes before it.
        const std::uint64_t failedIn =
            last.first + std::min<std::uint64_t>((v.valid + kCodeBytes - lastOffset) / kSectorSize,
                                                 last.sectors);
        const std::uint64_t boundary = grid_.blockStart(failedIn);
        const std::size_t blocksBack = breakBlocksBack(decoding, boundary, last, lastOffset);
        const std::uint64_t earliest =
            boundary - std::min<std::uint64_t>(boundary - last.first, blocksBack * grid_.sectors);
        const std::size_t tailFrom = lastOffset + (earliest - last.first) * kSectorSize;
        const std::size_t tailTo = lastOffset + (boundary - last.first) * kSectorSize;
        Break at{boundary,
                 earliest,
                 blocksBack,
                 last,
                 lastOffset,
                 tailFrom,
                 std::vector<std::byte>(bytes_.begin() + static_cast<long>(tailFrom),
                                        bytes_.begin() + static_cast<long>(tailTo)),
                 {},
                 0,
                 {}};
        decodeUpToBreaks(at, base);
        keepTrailUpToBreaks(at);
        // What follows the earliest break may be another file's: a candidate like any sector.
        pieces_.back().sectors = earliest - last.first;
        const CandidateSearch search{
            earliest, pieces_.front().first,
            [this](std::uint64_t sector) { return unavailable(sector); },
            [this](ByteSpan sector) { return checks_.mayContinue(sector); }, &walked_};
        // The blocks after the pictures that follow first, the nearest few at a time: the
        // usual gap is one of them, and finding their ends costs little; then every block
        // within reach.
        PicturesAfterBreak following(search, read_, grid_, limits_, walkBuffer_);
        std::vector<std::uint64_t> tried;
        std::optional<std::size_t> length;
        while (!length && !spent()) {
            Candidates afterPictures;
            afterPictures.afterWholePictures = following.next();
            if (afterPictures.afterWholePictures.empty()) {
                break;
            }
            length = tryCandidates(at, afterPictures, {});
            tried.insert(tried.end(), afterPictures.afterWholePictures.begin(),
                         afterPictures.afterWholePictures.end());
        }
        if (!length && !spent()) {
            length =
                tryCandidates(at, continuationCandidates(search, read_, grid_, limits_), tried);
        }
        if (!length) {
            pieces_.back() = last;
        }
        return length;
    }

    // Where the chain broke: the block boundary where decoding failed, the earliest one tried,
    // and its last piece as it stood. Each try changes only the chain's bytes after its break:
    // those between the earliest break and the boundary are kept to be put back, and so is the
    // trail they decoded to (from `trailFrom` on: what every try keeps of it before). `upTo[back]`
    // was last given the chain up to the break `back` blocks before the boundary, when the
    // chain decodes that far.
    struct Break {
        std::uint64_t boundary = 0;
        std::uint64_t earliest = 0;
        std::size_t blocksBack = 0;
        Piece last;
        std::size_t lastOffset = 0;
        std::size_t tailFrom = 0;
        std::vector<std::byte> tail;
        std::vector<std::optional<ChainValidation>> upTo;
        std::size_t trailFrom = 0;
        JpegDcTrail trailTail;

        std::uint64_t breakSector(std::size_t back, std::uint64_t blockSectors) const {
            return boundary - back * blockSectors;
        }
        // Whether a break `back` blocks before the boundary lies within the last piece.
        bool within(std::size_t back, std::uint64_t blockSectors) const {
            const std::uint64_t sector = breakSector(back, blockSectors);
            return back * blockSectors < boundary && sector > last.first && sector >= earliest;
        }
        std::size_t keep(std::size_t back, std::uint64_t blockSectors) const {
            return lastOffset + (breakSector(back, blockSectors) - last.first) * kSectorSize;
        }
    };

    // The chain decoded up to each break of `at`, the earliest first and each from the one
    // before (`base` was last given the chain up to its last piece): the last piece is decoded
    // once, and each continuation tried is decoded from its break.
    void decodeUpToBreaks(Break& at, const ChainValidation& base) {
        at.upTo.resize(at.blocksBack + 1);
        const ChainValidation* from = &base;
        for (std::size_t back = at.blocksBack + 1; back-- > 0;) {
            if (!at.within(back, grid_.sectors)) {
                continue;
            }
            const std::size_t keep = at.keep(back, grid_.sectors);
            ChainValidation upToBreak = *from;
            const PictureValidation before = validate(upToBreak, keep);
            if (before.ended || before.valid < keep) {
                return;  // it fails before this break (and the later ones): nothing mends that
            }
            at.upTo[back] = std::move(upToBreak);
            from = &*at.upTo[back];
        }
    }

    // A try at one break decodes over the trail of the chain's bytes past it, which a try at
    // a later break resumes from: the trail as the chain up to the breaks decoded it is kept,
    // to be put back before each try.
    void keepTrailUpToBreaks(Break& at) const {
        at.trailFrom = trail_.levels.size();
        for (const auto& upTo : at.upTo) {
            if (upTo) {
                at.trailFrom = std::min(at.trailFrom, upTo->trailKept());
            }
        }
        at.trailFrom = std::min(at.trailFrom, trail_.offsets.size());
        at.trailTail.levels.assign(trail_.levels.begin() + static_cast<long>(at.trailFrom),
                                   trail_.levels.end());
        at.trailTail.offsets.assign(trail_.offsets.begin() + static_cast<long>(at.trailFrom),
                                    trail_.offsets.end());
    }

    void restoreTrail(const Break& at) {
        trail_.levels.resize(at.trailFrom);
        trail_.levels.insert(trail_.levels.end(), at.trailTail.levels.begin(),
                             at.trailTail.levels.end());
        trail_.offsets.resize(at.trailFrom);
        trail_.offsets.insert(trail_.offsets.end(), at.trailTail.offsets.begin(),
                              at.trailTail.offsets.end());
    }

    // Each candidate in turn, at each break from the boundary back to the earliest, but those
    // tried already.
    std::optional<std::size_t> tryCandidates(const Break& at, const Candidates& all,
                                             const std::vector<std::uint64_t>& tried) {
        for (std::size_t back = 0; back < at.upTo.size(); ++back) {
            if (!at.upTo[back]) {
                continue;
            }
            const std::uint64_t breakSector = at.breakSector(back, grid_.sectors);
            const std::size_t keep = at.keep(back, grid_.sectors);
            bytes_.resize(at.tailFrom);
            bytes_.insert(bytes_.end(), at.tail.begin(),
                          at.tail.begin() + static_cast<long>(keep - at.tailFrom));
            const ChainValidation& upToBreak = *at.upTo[back];
            for (const std::uint64_t candidate : candidatesInOrder(all, breakSector, limits_)) {
                if (std::find(tried.begin(), tried.end(), candidate) != tried.end()) {
                    continue;
                }
                if (spent()) {
                    return std::nullopt;
                }
                ++tries_;
                restoreTrail(at);
                if (auto length = tryJoin(keep, breakSector, candidate, upToBreak)) {
                    return length;
                }
                pieces_.back().sectors = at.earliest - at.last.first;
            }
        }
        return std::nullopt;
    }

    // The chain cut at `breakSector` (its first `keep` bytes, which `upToBreak` was last
    // given) and continued at `candidate`: followed when it decodes on for the minimum.
    std::optional<std::size_t> tryJoin(std::size_t keep, std::uint64_t breakSector,
                                       std::uint64_t candidate, const ChainValidation& upToBreak) {
        const std::size_t joinBytes = bytesToProveJoin(upToBreak, keep);
        const std::size_t count = static_cast<std::size_t>(sectorsFor(joinBytes) + 1);
        std::uint64_t free = 0;
        while (free < count && !unavailable(candidate + free)) {
            ++free;
        }
        bytes_.resize(keep);
        read_(candidate, static_cast<std::size_t>(free), bytes_);
        const std::size_t read = bytes_.size() - keep;
        if (read == 0) {
            return std::nullopt;
        }
        ChainValidation decoding = upToBreak;
        const PictureValidation v = validate(decoding);
        const bool decodesOn = v.valid >= keep + std::min(joinBytes, read);
        if ((!v.ended && !decodesOn) || !continuesAcrossJoin(trail_, keep) ||
            !joinChecked(decoding, keep, v.valid, joinBytes)) {
            return std::nullopt;
        }
        pieces_.back().sectors = breakSector - pieces_.back().first;
        pieces_.push_back({candidate, read / kSectorSize});
        if (auto length = grow(v, decoding, upToBreak)) {
            return length;
        }
        pieces_.pop_back();
        return std::nullopt;
    }

    FormatChecks checks_;
    const SectorFetch& read_;
    const BlockGrid& grid_;
    const ReassemblyLimits& limits_;
    std::function<bool(std::uint64_t)> taken_;
    WalkedPictures& walked_;
    std::vector<std::byte>& walkBuffer_;
    std::vector<std::byte> bytes_;
    // The DC trail of the chain's last validation (a JPEG's).
    JpegDcTrail trail_;
    std::vector<Piece> pieces_;
    std::size_t tries_ = 0;
    std::uint64_t decoded_ = 0;
    std::size_t maxPieces_ = 2;
};

}  // namespace

SectorFetch sectorFetch(SectorSource& source, std::uint64_t rangeStart, std::uint64_t rangeEnd) {
    return [&source, rangeStart, rangeEnd](std::uint64_t first, std::size_t count,
                                           std::vector<std::byte>& into) {
        std::uint64_t end = rangeEnd;
        if (const std::uint64_t size = source.sectorCount(); size != 0) {
            end = std::min(end, size);
        }
        if (first < rangeStart || first >= end || count == 0) {
            return;
        }
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - first));
        const std::size_t at = into.size();
        into.resize(at + count * kSectorSize);
        UnreadableSectors unreadable;
        if (!readRun(source, first, static_cast<std::uint32_t>(count), std::span(into).subspan(at),
                     unreadable)) {
            // A join is never proven across a sector that could not be read (the pass has
            // already counted it): the continuation ends before it.
            const std::uint64_t readable = unreadable.first().value_or(first) - first;
            into.resize(at + static_cast<std::size_t>(readable) * kSectorSize);
        }
    };
}

std::vector<std::byte> fetchSectors(const SectorFetch& read, std::uint64_t first,
                                    std::size_t count) {
    std::vector<std::byte> bytes;
    read(first, count, bytes);
    return bytes;
}

Reassembler::Reassembler(SectorFetch read, BlockGrid grid, const ReassemblyLimits& limits)
    : read_(std::move(read)), grid_(grid), limits_(limits) {}

void Reassembler::excludeSectors(std::function<bool(std::uint64_t)> excluded) {
    excluded_ = std::move(excluded);
}

void Reassembler::gridsByVolume(
    std::function<std::optional<BlockGrid>(std::uint64_t sector)> gridAt) {
    gridAt_ = std::move(gridAt);
}

void Reassembler::claim(std::uint64_t first, std::uint64_t count) {
    if (count > 0) {
        claims_[first] = std::max(claims_[first], first + count);
    }
}

bool Reassembler::claimed(std::uint64_t sector) const {
    auto after = claims_.upper_bound(sector);
    if (after == claims_.begin()) {
        return false;
    }
    --after;
    return sector < after->second;
}

std::uint64_t Reassembler::firstClaimed(std::uint64_t from, std::uint64_t to) const {
    if (claimed(from)) {
        return from;
    }
    const auto next = claims_.lower_bound(from);
    return next == claims_.end() ? to : std::min(to, next->first);
}

std::optional<JoinedPicture> Reassembler::join(ByteSpan collected, std::uint64_t firstSector,
                                               std::optional<std::size_t> validBefore,
                                               MeasuredJpeg* measured) {
    // Sectors another picture took are not this one's, though the pass collected them.
    const std::uint64_t own =
        firstClaimed(firstSector, firstSector + collected.size() / kSectorSize) - firstSector;
    const PictureFormat format = formatOfBytes(collected);
    if (format != PictureFormat::Jpeg && format != PictureFormat::Png &&
        format != PictureFormat::Gif && format != PictureFormat::Tiff) {
        return std::nullopt;
    }
    const BlockGrid grid = gridAt_ ? gridAt_(firstSector).value_or(grid_) : grid_;
    ChainSearch search(
        {format}, read_, grid, limits_,
        [this](std::uint64_t sector) {
            return claimed(sector) || (excluded_ && excluded_(sector));
        },
        walked_, walkBuffer_);
    auto joined =
        search.run(collected.first(own * kSectorSize), firstSector, validBefore, measured);
    if (joined) {
        for (const PicturePiece& piece : joined->pieces) {
            claim(piece.firstSector, sectorsFor(piece.length));
        }
    }
    return joined;
}

bool Reassembler::reassemble(FinishedPicture& picture, MeasuredJpeg* measured) {
    if (picture.complete) {
        return false;
    }
    auto joined = join(picture.bytes, picture.firstSector, picture.length, measured);
    if (!joined) {
        // Its valid first piece is its own all the same.
        claim(picture.firstSector, picture.length.value_or(0) / kSectorSize);
        unjoinedReach_ =
            std::max(unjoinedReach_, picture.firstSector + sectorsFor(picture.collectedBytes()) +
                                         limits_.searchSectors);
        return false;
    }
    picture.bytes = std::move(joined->bytes);
    picture.length = joined->length;
    picture.pieces = std::move(joined->pieces);
    picture.complete = true;
    return true;
}

std::optional<std::uint64_t> Reassembler::wholeLength(std::uint64_t first) const {
    const auto walked = walked_.find(first);
    if (walked == walked_.end() || !walked->second.whole) {
        return std::nullopt;
    }
    return walked->second.bytes;
}

const JpegDecodingSoFar* Reassembler::decodingSoFar(std::uint64_t first) const {
    const auto walked = walked_.find(first);
    return walked == walked_.end() ? nullptr : walked->second.decoding.get();
}

bool Reassembler::mayHoldPieces(std::uint64_t first, std::uint64_t sectors) const {
    return first < unjoinedReach_ || firstClaimed(first, first + sectors) < first + sectors;
}

std::optional<JoinedPicture> joinAcrossGaps(ByteSpan collected, std::uint64_t firstSector,
                                            const SectorFetch& read,
                                            const ReassemblyLimits& limits) {
    return Reassembler(read, {}, limits).join(collected, firstSector);
}

}  // namespace qvx
