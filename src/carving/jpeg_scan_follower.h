// Follows a JPEG's first scan through the sectors a pass collects, without keeping them: where
// the picture ends (the end marker after the scan), and whether the segment walk over the
// whole picture would leave doubt about that end (see jpegExtent).
//
// The pass reads each window once; a picture's scan is looked at while its sectors are in the
// window, so the picture need not be copied out of it to be measured. Anything the scan does
// not end with an end marker (another scan, a marker out of place) leaves the follower lost:
// then only the whole picture's bytes tell.
#pragma once

#include <cstddef>

#include "core/bytes.h"

namespace qvx {

class JpegScanFollower {
  public:
    // `head`: the picture's first bytes (whole sectors), which end inside the entropy-coded
    // data of its first scan, starting at `scanData` (as jpegOpenScan finds).
    JpegScanFollower(ByteSpan head, std::size_t scanData);

    // The picture's next bytes (whole sectors), in order.
    void follow(ByteSpan bytes);

    enum class State { InScan, Ended, Lost };
    State state() const;
    // When ended: the picture's length, up to and including its end marker.
    std::size_t end() const { return end_; }
    // When ended: a 512-byte block of the scan before the end that entropy-coded data never
    // holds.
    bool doubtful() const;

  private:
    void noteOddBlocks(ByteSpan bytes, std::size_t upTo);
    // Reads from `pos` of `bytes` (at picture offset followed_); returns where it stopped.
    std::size_t scan(ByteSpan bytes, std::size_t pos);
    std::size_t afterMarkerStart(ByteSpan bytes, std::size_t pos);

    enum class Step { InScan, AfterFF, InFills, Ended, Lost };
    Step step_ = Step::InScan;
    std::size_t scanData_;
    std::size_t followed_ = 0;  // bytes of the picture followed so far
    std::size_t end_ = 0;
    static constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t firstOddBlock_ = kNone;
};

}  // namespace qvx
