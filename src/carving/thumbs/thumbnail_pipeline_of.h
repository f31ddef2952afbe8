// The sink that a carving pass hands its finished pictures to: thumbnails are decoded on a pool
// of worker threads while the pass goes on reading, and every picture comes out, with its
// thumbnail, in the order it went in (ItemIndex order). Work that need not wait for the
// pictures before it (finding a picture's real end, saving it) runs on the pool too.
//
// Written for any kind of thumbnail, so that a program can run the pipeline without linking the
// decoders (the CLI loads them on demand): `ThumbnailT` is default-constructible as "no
// thumbnail" and says so with `bool isNull() const`. The wizard's kind is ThumbnailPipeline
// (carving/thumbs/thumbnail_pipeline.h).
#pragma once

#include <algorithm>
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
#include <utility>
#include <vector>

#include "carving/carved_picture.h"
#include "carving/picture_end.h"
#include "core/engine_step.h"
#include "core/sector_source.h"

namespace qvx {

// A finished picture with its thumbnail. The picture's bytes come along so that a consumer can
// save them at once; one that keeps only the sectors drops them. With Options::source they are
// the picture's own bytes, read from the source when the thumbnail or the preparation needs
// them (else none).
template <typename ThumbnailT>
struct ThumbnailedPictureOf {
    FinishedPicture picture;
    ThumbnailT thumbnail;  // null when thumbnails are off, or out of memory
    // Where the picture really ends (pictureEnd) when Options::findEnds asks for it, else all
    // the bytes collected.
    std::size_t pictureBytes = 0;
};

template <typename ThumbnailT>
class ThumbnailPipelineOf : public PictureSink {
  public:
    using Item = ThumbnailedPictureOf<ThumbnailT>;
    // Called for every picture, in ItemIndex order, one call at a time, on one of the pool's
    // threads (on the caller's thread when the pool has nothing to do: no thumbnails, no ends,
    // no preparation). It must not call back into the
    // pipeline, nor wait for the thread that calls finish() (a blocking hand-over to the GUI
    // thread while the GUI thread waits in finish() would never end). An exception it throws
    // ends the deliveries and comes out of finish().
    using Delivery = std::function<void(Item)>;
    using Decoder = std::function<ThumbnailT(std::span<const std::byte>)>;
    using Placeholder = std::function<ThumbnailT()>;
    using Preparation = std::function<void(const Item&)>;

    struct Options {
        bool makeThumbnails = true;  // off: deliver each picture at once, without a thumbnail
        unsigned workers = 0;        // 0: one per core
        // Pictures taken in but not yet delivered. Past either bound AddThumbnail waits, so the
        // reading stops while the decoding catches up (camera RAWs are 40-80 MB each). A
        // single picture larger than maxBytesInFlight is still taken in, alone.
        std::size_t maxPicturesInFlight = 0;  // 0: two per worker
        std::size_t maxBytesInFlight = std::size_t{512} << 20;
        Decoder decoder;  // needed when makeThumbnails
        // What a picture gets when the decoder throws or makes nothing (none: no thumbnail).
        Placeholder placeholder;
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

    ThumbnailPipelineOf(Delivery deliver, Options options)
        : deliver_(std::move(deliver)), options_(resolved(std::move(options))) {
        if (poolHasWork()) {
            workers_.reserve(options_.workers);
            for (unsigned i = 0; i < options_.workers; ++i) {
                workers_.emplace_back([this] { work(); });
            }
        }
    }
    // Delivers what was taken in (as finish()) and swallows a delivery's exception.
    ~ThumbnailPipelineOf() override {
        try {
            finish();
        } catch (...) {
            // The owner did not call finish(), so nobody is left to hear of a failed delivery.
        }
    }
    ThumbnailPipelineOf(const ThumbnailPipelineOf&) = delete;
    ThumbnailPipelineOf& operator=(const ThumbnailPipelineOf&) = delete;

    // From the pass's thread. Waits while too much is in flight. A decoder that throws or fails
    // gives the picture the placeholder thumbnail; the picture is never lost. After cancel()
    // or finish() the picture is dropped.
    void AddThumbnail(FinishedPicture picture) override {
        std::unique_lock lock(mutex_);
        if (!poolHasWork()) {
            if (cancelled_ || closed_) {
                ++dropped_;
                return;
            }
            const std::size_t bytes = picture.collectedBytes();
            deliverNow({{std::move(picture), ThumbnailT{}, bytes}, nullptr, 0}, lock);
            return;
        }
        // Bytes read from the source later count from now: they are never more than collected.
        const std::size_t bytes = picture.collectedBytes();
        progressed_.wait(lock, [&] {
            return cancelled_ || closed_ || deliveryError_ || picturesInFlight_ == 0 ||
                   (picturesInFlight_ < options_.maxPicturesInFlight &&
                    bytesInFlight_ + bytes <= options_.maxBytesInFlight);
        });
        if (cancelled_ || closed_ || deliveryError_) {
            ++dropped_;
            return;
        }
        ++picturesInFlight_;
        bytesInFlight_ += bytes;
        queue_.push_back({nextSequence_++, std::move(picture), bytes});
        lock.unlock();
        workQueued_.notify_one();
    }

    bool needsBytes() const override { return options_.source == nullptr; }

    // Waits until every picture taken in has been delivered and ends the pool's threads; then
    // rethrows an exception that a delivery threw. Call it from the thread that owns the
    // pipeline, after the pass has returned. A user's Stop ends the pass and then calls this:
    // everything found is kept, and since the pictures in flight are bounded it takes at most
    // a few decodes.
    void finish() {
        {
            std::unique_lock lock(mutex_);
            closed_ = true;
            progressed_.notify_all();  // a pass still waiting for room drops its picture now
            progressed_.wait(lock, [&] { return picturesInFlight_ == 0; });
            workersStopping_ = true;
        }
        workQueued_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
        workers_.clear();
        std::exception_ptr error;
        {
            std::lock_guard lock(mutex_);
            error = std::exchange(deliveryError_, nullptr);
        }
        if (error) {
            std::rethrow_exception(error);
        }
    }

    // For when the results are no longer wanted (the view is being thrown away): drops the
    // pictures that no thread has started to decode, and every picture added later. Those
    // being decoded are still delivered, so what comes out stays a gap-free prefix of what
    // went in. Any thread may call it; it does not wait (finish() or the destructor does).
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        dropQueued();
    }

    // Pictures dropped by cancel() or after a delivery threw.
    std::size_t droppedCount() const {
        std::lock_guard lock(mutex_);
        return dropped_;
    }

  private:
    // `charged`: what the picture counts against maxBytesInFlight until it is delivered.
    struct Job {
        std::uint64_t sequence = 0;
        FinishedPicture picture;
        std::size_t charged = 0;
    };
    struct Prepared {
        Item result;
        std::exception_ptr failure;  // what the preparation threw
        std::size_t charged = 0;
    };

    static Options resolved(Options options) {
        if (options.workers == 0) {
            options.workers = std::max(1U, std::thread::hardware_concurrency());
        }
        if (options.maxPicturesInFlight == 0) {
            options.maxPicturesInFlight = std::size_t{2} * options.workers;
        }
        return options;
    }

    bool poolHasWork() const {
        return options_.makeThumbnails || options_.findEnds || options_.prepare;
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                workQueued_.wait(lock, [&] { return !queue_.empty() || workersStopping_; });
                if (queue_.empty()) {
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Prepared prepared = prepare(std::move(job.picture));
            prepared.charged = job.charged;
            std::unique_lock lock(mutex_);
            decoded_.emplace(job.sequence, std::move(prepared));
            deliverReady(lock);
        }
    }

    // Reads the first `length` bytes of the picture from the source when the pass kept none
    // and the pool needs them.
    void readBytes(FinishedPicture& picture, std::size_t length) const {
        const bool needed =
            options_.makeThumbnails || (options_.prepare && options_.prepareNeedsBytes);
        if (options_.source == nullptr || !needed || !picture.bytes.empty() || length == 0) {
            return;
        }
        // Sectors that cannot be read come as zeros, as they came to the pass, which counted
        // them.
        picture.bytes.resize((length + kSectorSize - 1) / kSectorSize * kSectorSize);
        UnreadableSectors again;
        readRun(*options_.source, picture.firstSector,
                static_cast<std::uint32_t>(picture.bytes.size() / kSectorSize), picture.bytes,
                again);
        picture.bytes.resize(length);
    }

    Prepared prepare(FinishedPicture picture) const {
        Prepared prepared;
        Item& result = prepared.result;
        // The pass measures what it finishes; a picture from elsewhere is measured here.
        const std::size_t collected = picture.collectedBytes();
        result.pictureBytes = !options_.findEnds ? collected
                              : picture.length   ? std::min(*picture.length, collected)
                                                 : pictureEnd(ByteSpan(picture.bytes));
        try {
            readBytes(picture, result.pictureBytes);
        } catch (...) {
            prepared.failure = std::current_exception();
            result.picture = std::move(picture);
            return prepared;
        }
        result.thumbnail = thumbnailOf(picture);
        result.picture = std::move(picture);
        if (options_.prepare) {
            try {
                options_.prepare(result);
            } catch (...) {
                prepared.failure = std::current_exception();
            }
        }
        return prepared;
    }

    ThumbnailT thumbnailOf(const FinishedPicture& picture) const {
        if (!options_.makeThumbnails) {
            return {};
        }
        ThumbnailT thumbnail;
        try {
            thumbnail = options_.decoder(picture.bytes);
        } catch (...) {
            thumbnail = ThumbnailT{};
        }
        if (thumbnail.isNull() && options_.placeholder) {
            thumbnail = options_.placeholder();
        }
        return thumbnail;
    }

    // Hands out, in order, the finished results that are next in line. Called with the lock
    // held; only one thread delivers at a time and the lock is released during each delivery.
    void deliverReady(std::unique_lock<std::mutex>& lock) {
        if (delivering_) {
            return;  // the thread that delivers now picks this one up when its turn comes
        }
        delivering_ = true;
        while (!decoded_.empty() && decoded_.begin()->first == nextToDeliver_) {
            auto next = decoded_.extract(decoded_.begin());
            const std::size_t bytes = next.mapped().charged;
            deliverNow(std::move(next.mapped()), lock);
            ++nextToDeliver_;
            --picturesInFlight_;
            bytesInFlight_ -= bytes;
            progressed_.notify_all();
        }
        delivering_ = false;
    }

    void deliverNow(Prepared prepared, std::unique_lock<std::mutex>& lock) {
        if (deliveryError_) {
            ++dropped_;
            return;
        }
        std::exception_ptr error = prepared.failure;
        if (!error) {
            lock.unlock();
            try {
                deliver_(std::move(prepared.result));
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
        }
        if (error && !deliveryError_) {
            deliveryError_ = error;
            dropQueued();
        }
    }

    // Drops the pictures no thread has started on. Called with the lock held.
    void dropQueued() {
        for (const Job& job : queue_) {
            ++dropped_;
            --picturesInFlight_;
            bytesInFlight_ -= job.charged;
        }
        queue_.clear();
        progressed_.notify_all();
    }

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
