// The sink that a carving pass hands its finished pictures to: thumbnails are decoded on a pool
// of worker threads while the pass goes on reading, and every picture comes out, with its
// thumbnail, in the order it went in (ItemIndex order). Work that need not wait for the
// pictures before it (finding a picture's real end, saving it) runs on the pool too.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include <QImage>

#include "carving/carved_picture.h"
#include "carving/thumbs/thumbnail.h"
#include "core/sector_source.h"

namespace qvx {

// A finished picture with its thumbnail. The picture's bytes come along so that a consumer can
// save them at once; one that keeps only the sectors drops them. With Options::source they are
// the picture's own bytes, read from the source when the thumbnail or the preparation needs
// them (else none).
struct ThumbnailedPicture {
    FinishedPicture picture;
    Thumbnail thumbnail;  // image null when thumbnails are off, or out of memory
    // Where the picture really ends (pictureEnd) when Options::findEnds asks for it, else all
    // the bytes collected.
    std::size_t pictureBytes = 0;
};

class ThumbnailPipeline final : public PictureSink {
  public:
    // Called for every picture, in ItemIndex order, one call at a time, on one of the pool's
    // threads (on the caller's thread when the pool has nothing to do: no thumbnails, no ends,
    // no preparation). It must not call back into the
    // pipeline, nor wait for the thread that calls finish() (a blocking hand-over to the GUI
    // thread while the GUI thread waits in finish() would never end). An exception it throws
    // ends the deliveries and comes out of finish().
    using Delivery = std::function<void(ThumbnailedPicture)>;
    using Decoder = std::function<Thumbnail(std::span<const std::byte>)>;
    using Preparation = std::function<void(const ThumbnailedPicture&)>;

    struct Options {
        bool makeThumbnails = true;  // off: deliver each picture at once, without a thumbnail
        unsigned workers = 0;        // 0: one per core
        // Pictures taken in but not yet delivered. Past either bound AddThumbnail waits, so the
        // reading stops while the decoding catches up (camera RAWs are 40-80 MB each). A
        // single picture larger than maxBytesInFlight is still taken in, alone.
        std::size_t maxPicturesInFlight = 0;  // 0: two per worker
        std::size_t maxBytesInFlight = std::size_t{512} << 20;
        Decoder decoder = MakeThumbnail;
        bool findEnds = false;  // fill in ThumbnailedPicture::pictureBytes
        // Called for every picture once its thumbnail is made and its end found, before its
        // delivery, on the pool's threads in any order, several at a time: for the work that
        // need not wait for the pictures before it (saving each to a file of its own). An
        // exception it throws counts as a throw of that picture's delivery.
        Preparation prepare;
        // False when the preparation reads a picture's bytes from the source itself where the
        // pass kept none (saving a piece at a time): they are then read for the thumbnail only.
        bool prepareNeedsBytes = true;
        // The searched source, when the pass need keep no picture's bytes (needsBytes() says
        // no): the pool reads them from it (from the page cache, just read by the pass) where
        // the thumbnail or the preparation needs them. It must take reads from several threads
        // at once.
        SectorSource* source = nullptr;
    };

    explicit ThumbnailPipeline(Delivery deliver);
    ThumbnailPipeline(Delivery deliver, Options options);
    // Delivers what was taken in (as finish()) and swallows a delivery's exception.
    ~ThumbnailPipeline() override;
    ThumbnailPipeline(const ThumbnailPipeline&) = delete;
    ThumbnailPipeline& operator=(const ThumbnailPipeline&) = delete;

    // From the pass's thread. Waits while too much is in flight. A decoder that throws or fails
    // gives the picture the placeholder thumbnail; the picture is never lost. After cancel()
    // or finish() the picture is dropped.
    void AddThumbnail(FinishedPicture picture) override;
    bool needsBytes() const override;

    // Waits until every picture taken in has been delivered and ends the pool's threads; then
    // rethrows an exception that a delivery threw. Call it from the thread that owns the
    // pipeline, after the pass has returned. A user's Stop ends the pass and then calls this:
    // everything found is kept, and since the pictures in flight are bounded it takes at most
    // a few decodes.
    void finish();

    // For when the results are no longer wanted (the view is being thrown away): drops the
    // pictures that no thread has started to decode, and every picture added later. Those
    // being decoded are still delivered, so what comes out stays a gap-free prefix of what
    // went in. Any thread may call it; it does not wait (finish() or the destructor does).
    void cancel();

    // Pictures dropped by cancel() or after a delivery threw.
    std::size_t droppedCount() const;

  private:
    // `charged`: what the picture counts against maxBytesInFlight until it is delivered.
    struct Job {
        std::uint64_t sequence = 0;
        FinishedPicture picture;
        std::size_t charged = 0;
    };
    struct Prepared {
        ThumbnailedPicture result;
        std::exception_ptr failure;  // what the preparation threw
        std::size_t charged = 0;
    };

    bool poolHasWork() const;
    void work();
    Prepared prepare(FinishedPicture picture) const;
    // Reads the first `length` bytes of the picture from the source when the pass kept none
    // and the pool needs them.
    void readBytes(FinishedPicture& picture, std::size_t length) const;
    Thumbnail thumbnailOf(const FinishedPicture& picture) const;
    // Hands out, in order, the finished results that are next in line. Called with the lock
    // held; only one thread delivers at a time and the lock is released during each delivery.
    void deliverReady(std::unique_lock<std::mutex>& lock);
    void deliverNow(Prepared prepared, std::unique_lock<std::mutex>& lock);
    // Drops the pictures no thread has started on. Called with the lock held.
    void dropQueued();

    Delivery deliver_;
    Options options_;

    mutable std::mutex mutex_;
    std::condition_variable workQueued_;
    std::condition_variable progressed_;  // a delivery or a drop: room, or the end of the work
    std::deque<Job> queue_;
    std::map<std::uint64_t, Prepared> decoded_;
    std::uint64_t nextSequence_ = 0;
    std::uint64_t nextToDeliver_ = 0;
    std::size_t picturesInFlight_ = 0;
    std::size_t bytesInFlight_ = 0;
    std::size_t dropped_ = 0;
    bool delivering_ = false;
    bool cancelled_ = false;
    bool closed_ = false;  // finish() has begun: nothing more is taken in
    bool workersStopping_ = false;
    std::exception_ptr deliveryError_;
    std::vector<std::thread> workers_;
};

}  // namespace qvx
