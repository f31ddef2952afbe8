// A picture that a carving pass has finished, and the one way it leaves the pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvx {

// One piece of a picture stored in several: its first sector and how many of the picture's
// bytes it holds.
struct PicturePiece {
    std::uint64_t firstSector = 0;
    std::uint64_t length = 0;
};

struct FinishedPicture {
    std::string name;               // "VOKA00001.jpg": prefix, padded number, the entry's extension
    std::int32_t itemIndex = 0;     // item and image index in the thumbnail view
    std::uint64_t firstSector = 0;  // the signature sector, counted from sector 0 of the source
    // The collected sectors (a multiple of 512 bytes); empty when the sink does not need them
    // (PictureSink::needsBytes) and the pass measured the picture without keeping them: then
    // they are `collected` bytes from firstSector on the source.
    std::vector<std::byte> bytes;
    std::uint64_t collected = 0;  // how many bytes the pass collected, kept or not
    std::string extension;        // the signature entry's extension, as in the table
    std::string remark;           // the signature entry's remark (what the entry is)
    // How many of the bytes are the picture's: up to its end when its structure shows one,
    // else up to where its structure stops being valid. Unset when nothing measured it.
    std::optional<std::size_t> length;
    // False when the picture's end was not found: it is kept cut where its structure stops
    // being valid, and shown as incomplete.
    bool complete = true;
    // The pieces the picture was joined from, in the picture's order, when it was stored in
    // more than one; empty for a picture in one piece from firstSector on.
    std::vector<PicturePiece> pieces;

    // The bytes collected for the picture (its pieces joined, when it was reassembled), whether
    // they are kept or were read again (as far as the picture goes) after the pass.
    std::uint64_t collectedBytes() const {
        return std::max<std::uint64_t>(collected, bytes.size());
    }
};

// Receives every finished picture of a pass, in ItemIndex order, on the thread that runs the
// pass. An implementation may hand the work on (decode on a pool) but must keep the order.
class PictureSink {
  public:
    virtual ~PictureSink() = default;
    virtual void AddThumbnail(FinishedPicture picture) = 0;
    // Whether the sink reads the pictures' bytes from FinishedPicture::bytes. One that reads
    // them from the source when it needs them (or never) says no, and the pass keeps only
    // what it needs to measure each picture, sparing a copy of every picture it finds.
    virtual bool needsBytes() const { return true; }
};

}  // namespace qvx
