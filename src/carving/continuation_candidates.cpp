#include "carving/continuation_candidates.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "carving/jpeg_markers.h"
#include "carving/jpeg_validation.h"
#include "carving/picture_end.h"
#include "carving/picture_format.h"
#include "carving/tiff_validation.h"

namespace qvx {

namespace {

constexpr std::uint64_t sectorsFor(std::uint64_t bytes) {
    return (bytes + kSectorSize - 1) / kSectorSize;
}

bool repeatsOneValue(ByteSpan bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [&](std::byte b) { return b == bytes[0]; });
}

// Markers that stand inside a picture after its first scan began: restart markers, fill, the
// tables and scan headers between the scans of a progressive picture, its end.
bool markerWithinPicture(std::uint8_t next) {
    return next == 0x00 || next == 0xFF || jpeg::isRestartMarker(next) || next == 0xC4 ||
           next == 0xDA || next == 0xDB || next == 0xDD;
}

// Pictures walked per searched stretch: each costs a decode of its first piece.
constexpr std::size_t kPicturesWalked = 4;
// Pictures followed to their ends after a break, the nearest first: most cost a walk over
// their segments alone, and a camera that filled a gap goes on after the last picture it
// wrote, however many that is (within ReassemblyLimits::picturesGapSectors).
constexpr std::size_t kNearestPictures = 4;
constexpr std::size_t kPicturesFollowed = 64;
// How far after a break, or after a whole picture, the next picture is looked for (what lies
// between: slack, a folder's cluster), and how much of a picture is read at first.
constexpr std::uint64_t kFirstRead = 64;

// The picture starting at the first of `bytes`, walked (a JPEG decoded by `so`, which may
// have been given the first of these bytes before; a JPEG that runs out keeps a copy of it).
WalkedPicture extentOf(PictureFormat format, ByteSpan bytes, JpegDecodingSoFar& so) {
    if (format == PictureFormat::Jpeg) {
        const JpegValidation v = so.decoding.validate(bytes, &so.trail);
        if (v.ended) {
            return {sectorsFor(v.valid), true, false, v.valid, nullptr};
        }
        const bool ranOut = v.valid >= bytes.size();
        return {v.valid / kSectorSize, false, ranOut, bytes.size(),
                ranOut ? std::make_shared<const JpegDecodingSoFar>(so) : nullptr};
    }
    if (format == PictureFormat::Tiff) {
        // Its directories place strips over the pieces of other pictures stored between its
        // own: where a strip fails to decode, the TIFF is broken there.
        const TiffValidation v = validateTiff(bytes);
        if (v.decoded && !v.ended) {
            return {v.valid / kSectorSize, false, v.valid >= bytes.size(), 0, nullptr};
        }
    }
    const StructureWalk walk = walkStructure(format, bytes);
    return walk.end ? WalkedPicture{sectorsFor(*walk.end), true, false, *walk.end, nullptr}
                    : WalkedPicture{0, false, walk.valid >= bytes.size(), 0, nullptr};
}

// What the decoding kept of a JPEG that ran out starts from, for `bytes` of it from its first
// sector on: nothing when it was given more than these.
JpegDecodingSoFar decodingFrom(const WalkedPicture* before, ByteSpan bytes) {
    if (before != nullptr && before->decoding && before->bytes <= bytes.size()) {
        return *before->decoding;
    }
    return {};
}

// Whether a JPEG's segment walk ran out of `bytes` with nothing yet in doubt: one scan so
// far, its data what entropy-coded data can be.
bool walkRunsOn(ByteSpan bytes) {
    const StructureWalk walk = walkJpeg(bytes);
    return !walk.end && walk.valid >= bytes.size() && walk.reach >= bytes.size();
}

const WalkedPicture* walkedBefore(const CandidateSearch& search, std::uint64_t sector) {
    if (search.walked == nullptr) {
        return nullptr;
    }
    const auto found = search.walked->find(sector);
    return found == search.walked->end() ? nullptr : &found->second;
}

void keepWalked(const CandidateSearch& search, std::uint64_t sector, const WalkedPicture& walked) {
    if (search.walked != nullptr && (!walked.ranOut || walked.decoding)) {
        (*search.walked)[sector] = walked;
    }
}

// The picture at `sector` (`bytes` from there on), walked unless it was before (a JPEG that ran
// out before is decoded on from there when there is more of it now).
WalkedPicture walkedAt(const CandidateSearch& search, std::uint64_t sector, PictureFormat format,
                       ByteSpan bytes) {
    const WalkedPicture* before = walkedBefore(search, sector);
    if (before != nullptr && !before->ranOut) {
        return *before;
    }
    if (before != nullptr && bytes.size() <= before->bytes) {
        return {bytes.size() / kSectorSize, false, true, bytes.size(), nullptr};
    }
    JpegDecodingSoFar so = decodingFrom(before, bytes);
    const WalkedPicture walked = extentOf(format, bytes, so);
    keepWalked(search, sector, walked);
    return walked;
}

// The first block that starts at or after `sector`.
std::uint64_t blockAfter(const BlockGrid& grid, std::uint64_t sector) {
    const std::uint64_t start = grid.blockStart(sector);
    return start == sector ? sector : start + grid.sectors;
}

// The sectors of one searched stretch (`bytes`, from sector `first`), sorted into candidates
// and blocks after whole pictures; candidates in disk order.
struct Sorted {
    std::vector<std::uint64_t> afterWhole;
    std::vector<std::uint64_t> candidates;
};

Sorted sortStretch(ByteSpan bytes, std::uint64_t first, const CandidateSearch& search,
                   const BlockGrid& grid) {
    Sorted sorted;
    const std::size_t sectors = bytes.size() / kSectorSize;
    std::size_t walked = 0;
    for (std::size_t j = 0; j < sectors;) {
        const std::uint64_t sector = first + j;
        const ByteSpan rest = bytes.subspan(j * kSectorSize);
        const PictureFormat format = formatOfBytes(rest.first(kSectorSize));
        if (format != PictureFormat::Unknown && walked < kPicturesWalked) {
            ++walked;
            // A picture that starts here: whole, its blocks are its own and the block after it
            // is the likeliest continuation; broken, its first piece is its own.
            const WalkedPicture extent = walkedAt(search, sector, format, rest);
            std::uint64_t own = std::max<std::uint64_t>(1, extent.sectors);
            if (extent.whole) {
                const std::uint64_t after = blockAfter(grid, sector + extent.sectors);
                sorted.afterWhole.push_back(after);
                own = after - sector;
            }
            j += static_cast<std::size_t>(std::min<std::uint64_t>(own, sectors - j));
            continue;
        }
        if (grid.startsBlock(sector) && !search.unavailable(sector) &&
            search.mayContinue(rest.first(kSectorSize))) {
            sorted.candidates.push_back(sector);
        }
        ++j;
    }
    return sorted;
}

// The first sector, from `sector` on and within kFirstRead, where a picture starts; `bytes`
// then holds that picture's first sectors as read (some of kFirstRead).
std::optional<std::uint64_t> nextPictureStart(const SectorFetch& read, std::uint64_t sector,
                                              std::vector<std::byte>& bytes) {
    bytes.clear();
    read(sector, kFirstRead, bytes);
    for (std::size_t i = 0; i < bytes.size() / kSectorSize; ++i) {
        if (formatOfBytes(ByteSpan(bytes).subspan(i * kSectorSize, kSectorSize)) !=
            PictureFormat::Unknown) {
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(i * kSectorSize));
            return sector + i;
        }
    }
    return std::nullopt;
}

// The picture starting at `sector` (`bytes` holds its first sectors, as far as they were read
// already), read a little first and more while it runs on (most pictures are small), before
// `reach`. A JPEG whose segment walk leaves no doubt is not decoded: the block after it is only
// a candidate, proved or refuted by decoding the join like any other (and its walk is not kept
// as a decoding's). Nor is one while its walk only ran out of bytes: it is read on first, and
// decoded (on from where it ran out) only once the walk is in doubt.
WalkedPicture followedToItsEnd(const CandidateSearch& search, const SectorFetch& read,
                               std::uint64_t sector, std::uint64_t reach,
                               std::vector<std::byte>& bytes) {
    const WalkedPicture* before = walkedBefore(search, sector);
    if (before != nullptr && !before->ranOut) {
        return *before;
    }
    JpegDecodingSoFar decoding = before != nullptr ? *before->decoding : JpegDecodingSoFar();
    for (std::uint64_t count = kFirstRead;; count *= 2) {
        count = std::min(count, reach - sector);
        bytes.resize(std::min<std::size_t>(bytes.size(), count * kSectorSize));
        const std::size_t have = bytes.size() / kSectorSize;
        read(sector + have, static_cast<std::size_t>(count - have), bytes);
        const PictureFormat format = formatOfBytes(bytes);
        if (format == PictureFormat::Unknown) {
            return {};
        }
        const bool readOn = bytes.size() == count * kSectorSize && sector + count < reach;
        if (format == PictureFormat::Jpeg) {
            const JpegExtent walked = jpegExtent(bytes);
            if (!walked.doubtful && walked.extent.complete) {
                return {sectorsFor(walked.extent.length), true, false, 0, nullptr};
            }
            if (readOn && walkRunsOn(bytes)) {
                continue;
            }
        }
        if (readOn && before != nullptr && bytes.size() <= before->bytes) {
            continue;  // no further than the decoding before went
        }
        const WalkedPicture extent = extentOf(format, bytes, decoding);
        if (extent.whole || !extent.ranOut || !readOn) {
            keepWalked(search, sector, extent);
            return extent;
        }
    }
}

}  // namespace

bool mayContinueAny(ByteSpan sector) {
    return !sector.empty() && !repeatsOneValue(sector) && !looksLikeBlockNumbers(sector);
}

bool mayContinueJpeg(ByteSpan sector) {
    if (!mayContinueAny(sector)) {
        return false;
    }
    // Every block of the searched stretches is looked at: the marker bytes are found with
    // memchr, not byte by byte.
    const auto* const bytes = reinterpret_cast<const unsigned char*>(sector.data());
    for (std::size_t i = 0; i + 1 < sector.size(); ++i) {
        const void* const marker =
            std::memchr(bytes + i, jpeg::kMarkerStart, sector.size() - 1 - i);
        if (marker == nullptr) {
            break;
        }
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(marker) - bytes);
        const std::uint8_t next = u8(sector, i + 1);
        if (next == jpeg::kEndOfImage) {
            return true;  // what follows the end is not the picture's
        }
        if (!markerWithinPicture(next)) {
            return false;
        }
    }
    return true;
}

bool looksLikeBlockNumbers(ByteSpan sector) {
    // At least two numbers, each one more than the one before (a file's blocks allocated in a
    // row) or at least larger, then nothing but zeros.
    std::uint32_t previous = 0;
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 4 <= sector.size(); at += 4) {
        const std::uint32_t number = le32(sector, at);
        if (number == 0) {
            break;
        }
        if (count > 0 && number <= previous) {
            return false;
        }
        previous = number;
        ++count;
    }
    if (count < 2) {
        return false;
    }
    return std::all_of(sector.begin() + static_cast<long>(at), sector.end(),
                       [](std::byte b) { return b == std::byte{0}; });
}

Candidates continuationCandidates(const CandidateSearch& search, const SectorFetch& read,
                                  const BlockGrid& grid, const ReassemblyLimits& limits) {
    Candidates all;
    const std::size_t span = static_cast<std::size_t>(limits.searchSectors);
    const std::vector<std::byte> after = fetchSectors(read, search.forwardFrom, span);
    Sorted forward = sortStretch(after, search.forwardFrom, search, grid);
    all.afterWholePictures = std::move(forward.afterWhole);
    all.forward = std::move(forward.candidates);

    const std::uint64_t backFrom =
        search.backwardTo - std::min(search.backwardTo, limits.searchSectors);
    if (backFrom < search.backwardTo) {
        const std::vector<std::byte> before =
            fetchSectors(read, backFrom, static_cast<std::size_t>(search.backwardTo - backFrom));
        Sorted backward = sortStretch(before, backFrom, search, grid);
        all.backward.assign(backward.candidates.rbegin(), backward.candidates.rend());
        // The blocks after whole pictures found before the picture come first among them.
        for (const std::uint64_t sector : backward.afterWhole) {
            if (sector < search.backwardTo && !search.unavailable(sector)) {
                all.backward.insert(all.backward.begin(), sector);
            }
        }
    }
    return all;
}

PicturesAfterBreak::PicturesAfterBreak(const CandidateSearch& search, const SectorFetch& read,
                                       const BlockGrid& grid, const ReassemblyLimits& limits,
                                       std::vector<std::byte>& buffer)
    : search_(search),
      read_(read),
      grid_(grid),
      reach_(search.forwardFrom + limits.picturesGapSectors),
      from_(search.forwardFrom),
      bytes_(buffer) {
    // Reserved, not touched: the buffer never moves, and its pages are fresh only for the
    // first picture that reaches them.
    bytes_.reserve(static_cast<std::size_t>(limits.picturesGapSectors) * kSectorSize);
}

std::vector<std::uint64_t> PicturesAfterBreak::next() {
    // A few first, then as many again as were followed: the nearest are the likeliest.
    const std::size_t batch =
        std::min(std::max(kNearestPictures, followed_), kPicturesFollowed - followed_);
    std::vector<std::uint64_t> after;
    for (std::size_t walked = 0; from_ && walked < batch; ++walked) {
        const std::optional<std::uint64_t> sector =
            *from_ < reach_ ? nextPictureStart(read_, *from_, bytes_) : std::nullopt;
        const WalkedPicture extent = sector && *sector < reach_
                                         ? followedToItsEnd(search_, read_, *sector, reach_, bytes_)
                                         : WalkedPicture{};
        if (!extent.whole) {
            from_.reset();
            break;
        }
        ++followed_;
        from_ = blockAfter(grid_, *sector + extent.sectors);
        if (!search_.unavailable(*from_)) {
            after.push_back(*from_);
        }
    }
    if (after.empty() && from_ && followed_ < kPicturesFollowed) {
        return next();  // every block after this batch's pictures was taken: walk on
    }
    return after;
}

std::vector<std::uint64_t> candidatesInOrder(const Candidates& all, std::uint64_t breakSector,
                                             const ReassemblyLimits& limits) {
    std::vector<std::uint64_t> order;
    const auto add = [&](std::uint64_t sector) {
        if (order.size() < limits.candidatesPerBreak &&
            std::find(order.begin(), order.end(), sector) == order.end()) {
            order.push_back(sector);
        }
    };
    for (const std::uint64_t sector : all.afterWholePictures) {
        if (sector > breakSector) {
            add(sector);
        }
    }
    auto forward = std::find_if(all.forward.begin(), all.forward.end(),
                                [&](std::uint64_t sector) { return sector > breakSector; });
    auto backward = all.backward.begin();
    while (order.size() < limits.candidatesPerBreak &&
           (forward != all.forward.end() || backward != all.backward.end())) {
        if (forward != all.forward.end()) {
            add(*forward++);
        }
        if (backward != all.backward.end()) {
            add(*backward++);
        }
    }
    return order;
}

}  // namespace qvx
