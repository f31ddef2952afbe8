// The picture search: carving pictures out of raw sectors by their signatures alone.
//
// A pass reads the range window by window (1024 sectors, one request each, read on a thread of
// its own one window ahead of the examination) and tests the first bytes of every sector
// against a signature table (first matching entry wins). A matching sector starts a picture;
// the sectors after it are collected until the next matching sector (which finishes the
// picture and starts the next) or until the collected bytes first reach a multiple of 512 at
// or above the entry's maximum size (the picture is finished; the sector that did not fit
// starts nothing and belongs to no picture). The collection carries over from one window to
// the next. A picture still open when the range ends is finished with what it holds, like one
// cut at its maximum size: its sectors were all read, and dropping it would lose the last
// picture of every disk.
//
// What a signature alone would get wrong, the picture's own structure settles:
// - a match counts only when the header behind it is sane for its format (a loose "BM" or
//   00 00 01 00 inside a photo or in file-system data is neither a picture nor an end);
// - a match that lies inside the structure of the picture being collected (an EXIF thumbnail
//   inside its APP1 segment, a TIFF header inside a CR3's box, a preview inside a RAW's
//   declared extent) is part of that picture; inside entropy-coded JPEG data nothing is
//   proved, and a match there starts a new picture;
// - a finished picture carries where it really ends, or, when no end is found, where its
//   structure stops being valid, marked incomplete.
//
// Every finished picture leaves through PictureSink::AddThumbnail, in ItemIndex order, on the
// calling thread. A sink that needs no bytes (PictureSink::needsBytes) gets intact JPEGs as
// runs of sectors on the source, measured while their windows were read, without a copy. Only the
// sectors of the range are examined: the last window is cut at the range's end.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "carving/carved_picture.h"
#include "carving/signature_table.h"
#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

// Sectors per read request and per examined window.
inline constexpr std::uint32_t kCarvingWindowSectors = 1024;

// The General pass (VOKA names, the General table) or the Thorough pass (MEXU names, the
// Thorough table, run after the General pass over the same range).
enum class PassKind { General, Thorough };

// Sectors start, start + 1, ... while below end (end > start).
struct SectorRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// `found` counts the pictures finished; `unreadable` the sectors of the range that could not
// be read (searched as zeros); `stopped` whether the stop token ended the pass before the
// range's end.
struct PassResult : StepOutcome {
    std::int32_t nextItemIndex = 0;  // ItemIndex after the pass: where a following pass goes on
    // The sectors of each finished picture up to its end (or its cut), in disk order.
    std::vector<SectorRun> pictures;
};

// Runs one pass. `firstItemIndex` is the ItemIndex of the first picture: 0 for the General
// pass, the number of items already shown for the Thorough pass. Reports on `observer`:
// the counters DirectoriesFound and BootSectorsFound as "0", ProgressLabel "Sectors  <n> of
// <end>" before each window, SearchModeLabel (which procedure runs), and after each window the
// percentage cur * 100 / end (at most 100) with the bar text "Completed ". `stop` is checked
// before each window: a stop ends the pass within one window (the one read ahead is not
// examined) and keeps every picture finished so far (the open one is dropped). `earlier` are the
// pictures of an earlier pass over the same range (PassResult::pictures): no picture starts inside
// one of them, and a match where one of them starts only finishes the picture being collected.
PassResult runCarvingPass(SectorSource& source, SectorRange range, const SignatureTable& table,
                          PassKind kind, std::int32_t firstItemIndex, PictureSink& sink,
                          EngineObserver& observer, std::stop_token stop = {},
                          const std::vector<SectorRun>* earlier = nullptr);

// The whole picture search: the General pass, then (when `thorough` is given) the Thorough
// pass over the same range, its items following the General pass's; it adds no picture where
// the General pass started one (the same picture, found again) nor inside one (a part of it).
// One read of the disk serves both passes: while the General pass reads each window, the
// windows where the Thorough table matches are noted, and the Thorough pass reads only those
// and the windows its pictures run through; its texts and progress are as if it read them all. The
// Thorough pass does not run after a stop. The source is held (SectorSource::hold) for the whole
// search.
struct SearchResult {
    PassResult general;
    PassResult thorough;  // all zero when it did not run

    bool stopped() const { return general.stopped || thorough.stopped; }
    // Both passes read the same sectors: the tally of the pass that met more of them, or of
    // the one during which the disk stopped answering.
    const UnreadableSectors& unreadable() const {
        if (thorough.unreadable.stoppedAnsweringAt()) {
            return thorough.unreadable;
        }
        return thorough.unreadable.count() > general.unreadable.count() ? thorough.unreadable
                                                                        : general.unreadable;
    }
};
SearchResult runPictureSearch(SectorSource& source, SectorRange range,
                              const SignatureTable& general, const SignatureTable* thorough,
                              PictureSink& sink, EngineObserver& observer,
                              std::stop_token stop = {});

// "VOKA00007.jpg": the pass's prefix, the number padded to five digits, the extension as the
// table gives it.
std::string pictureName(PassKind kind, std::int64_t number, std::string_view extension);

// The SearchModeLabel text of a pass.
std::string_view searchModeText(PassKind kind);

}  // namespace qvx
