/*
 * Finds where a JPEG's first scan ends while its sectors arrive in order, without keeping them.
 * The constructor and follow() run each chunk through a state machine (step_) that carries over
 * chunk boundaries: scan() skips entropy-coded data to an 0xFF, and afterMarkerStart() decides
 * what that 0xFF begins. Alongside, noteOddBlocks() records the first sector-aligned block of scan
 * data that couldBeEntropyCoded rejects, which doubtful() weighs against the end. followed_ turns
 * chunk offsets into picture offsets, so it advances only after a chunk is read.
 */
#include "carving/jpeg_scan_follower.h"

#include <algorithm>
#include <cstdint>

#include "carving/jpeg_entropy_data.h"
#include "carving/jpeg_markers.h"
#include "core/sector_source.h"

namespace qvx {

using namespace jpeg;

JpegScanFollower::JpegScanFollower(ByteSpan head, std::size_t scanData) : scanData_(scanData) {
    // This runs before followed_ is set, so the head is read at picture offset zero.
    noteOddBlocks(head, head.size());
    followed_ = head.size();
}

JpegScanFollower::State JpegScanFollower::state() const {
    switch (step_) {
        case Step::Ended:
            return State::Ended;
        case Step::Lost:
            return State::Lost;
        default:
            return State::InScan;
    }
}

bool JpegScanFollower::doubtful() const {
    // False until ended, since end_ stays zero; the odd block must lie wholly before the end.
    return firstOddBlock_ != kNone && firstOddBlock_ + kSectorSize <= end_;
}

void JpegScanFollower::follow(ByteSpan bytes) {
    if (step_ == Step::Ended || step_ == Step::Lost) {
        return;
    }
    std::size_t pos = 0;
    while (pos < bytes.size() && (step_ != Step::Ended && step_ != Step::Lost)) {
        pos = step_ == Step::InScan ? scan(bytes, pos) : afterMarkerStart(bytes, pos);
    }
    if (step_ != Step::Lost) {
        // When ended, end_ - followed_ is the end's offset in this chunk, so no block past the end
        // marker is checked.
        noteOddBlocks(bytes, step_ == Step::Ended ? end_ - followed_ : bytes.size());
    }
    followed_ += bytes.size();
}

std::size_t JpegScanFollower::scan(ByteSpan bytes, std::size_t pos) {
    const std::size_t marker = skipEntropyCodedData(bytes, pos);
    if (marker == bytes.size()) {
        return marker;
    }
    // An 0xFF that a stuffed zero or a restart marker does not follow, or the last byte: what
    // follows it tells.
    step_ = Step::AfterFF;
    return marker + 1;
}

std::size_t JpegScanFollower::afterMarkerStart(ByteSpan bytes, std::size_t pos) {
    const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    if (step_ == Step::AfterFF && (byteAt(pos) == 0x00 || isRestartMarker(byteAt(pos)))) {
        step_ = Step::InScan;  // the 0xFF was the last byte of the bytes before
        return pos + 1;
    }
    // Any other byte starts fill bytes or a marker; running out leaves InFills, so the next chunk
    // carries on.
    step_ = Step::InFills;
    while (pos < bytes.size() && byteAt(pos) == kMarkerStart) {
        ++pos;
    }
    if (pos == bytes.size()) {
        return pos;
    }
    if (byteAt(pos) == kEndOfImage) {
        step_ = Step::Ended;
        end_ = followed_ + pos + 1;
    } else {
        step_ = Step::Lost;
    }
    return pos + 1;
}

void JpegScanFollower::noteOddBlocks(ByteSpan bytes, std::size_t upTo) {
    if (firstOddBlock_ != kNone) {
        return;
    }
    // Rounds scanData_ up to a sector boundary: with 512-byte sectors, 700 becomes 1024. block is
    // that offset within this chunk, or 0 once the chunk starts past it.
    const std::size_t firstBlock = (scanData_ + kSectorSize - 1) / kSectorSize * kSectorSize;
    std::size_t block = firstBlock > followed_ ? firstBlock - followed_ : 0;
    for (; block + kSectorSize <= std::min(upTo, bytes.size()); block += kSectorSize) {
        if (!couldBeEntropyCoded(bytes.subspan(block, kSectorSize))) {
            firstOddBlock_ = followed_ + block;
            return;
        }
    }
}

}  // namespace qvx
