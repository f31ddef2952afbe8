/*
 * Runs the finished pictures of a carving pass through a worker pool and delivers them in the
 * order they were added. AddThumbnail numbers each picture and queues it, waiting on progressed_
 * while the bounds on pictures and bytes in flight are reached. work() takes jobs, prepares them
 * outside the lock and parks each result in decoded_ under its sequence number. deliverReady then
 * hands out the unbroken run of sequences that starts at nextToDeliver_. All shared counters are
 * guarded by mutex_, and finish() waits for the in-flight count to reach zero before it stops and
 * joins the workers.
 */
#include "carving/thumbs/thumbnail_pipeline.h"

#include <algorithm>
#include <utility>

#include "carving/picture_end.h"
#include "core/engine_step.h"

namespace qvx {
namespace {

ThumbnailPipeline::Options resolved(ThumbnailPipeline::Options options) {
    // hardware_concurrency may return 0 when the count is unknown; max keeps at least one worker.
    if (options.workers == 0) {
        options.workers = std::max(1U, std::thread::hardware_concurrency());
    }
    if (options.maxPicturesInFlight == 0) {
        // Example: 8 workers allow 16 pictures in flight.
        options.maxPicturesInFlight = std::size_t{2} * options.workers;
    }
    if (!options.decoder) {
        options.decoder = MakeThumbnail;
    }
    return options;
}

}  // namespace

ThumbnailPipeline::ThumbnailPipeline(Delivery deliver)
    : ThumbnailPipeline(std::move(deliver), Options{}) {}

ThumbnailPipeline::ThumbnailPipeline(Delivery deliver, Options options)
    : deliver_(std::move(deliver)), options_(resolved(std::move(options))) {
    // With nothing for the pool to do, no threads start and AddThumbnail delivers on the caller's
    // thread.
    if (poolHasWork()) {
        workers_.reserve(options_.workers);
        for (unsigned i = 0; i < options_.workers; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    }
}

ThumbnailPipeline::~ThumbnailPipeline() {
    try {
        finish();
    } catch (...) {
        // The owner did not call finish(), so nobody is left to hear of a failed delivery.
    }
}

bool ThumbnailPipeline::poolHasWork() const {
    return options_.makeThumbnails || options_.findEnds || options_.prepare;
}

void ThumbnailPipeline::AddThumbnail(FinishedPicture picture) {
    std::unique_lock lock(mutex_);
    // Without a pool, the picture is delivered here on the caller's thread, with no thumbnail and
    // with pictureBytes set to all the collected bytes.
    if (!poolHasWork()) {
        if (cancelled_ || closed_) {
            ++dropped_;
            return;
        }
        const std::size_t bytes = picture.collectedBytes();
        deliverNow({{std::move(picture), Thumbnail{}, bytes}, nullptr, 0}, lock);
        return;
    }
    // Bytes read from the source later count from now: they are never more than collected.
    const std::size_t bytes = picture.collectedBytes();
    // Waits for room. picturesInFlight_ == 0 lets a single picture larger than maxBytesInFlight
    // through alone; with the 512 MiB bound and 400 MiB in flight, a 200 MiB picture waits until
    // the earlier pictures are delivered.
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
    // The sequence number fixes the picture's place in delivery order; its charged bytes are
    // released only when it is delivered or dropped.
    queue_.push_back({nextSequence_++, std::move(picture), bytes});
    lock.unlock();
    workQueued_.notify_one();
}

void ThumbnailPipeline::finish() {
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        progressed_.notify_all();  // a pass still waiting for room drops its picture now
        // Workers keep running until every picture in flight is delivered or dropped, and only
        // then are they told to stop, so no queued job is left unfinished.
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
        // Cleared so that a second finish(), such as the destructor's, does not rethrow the same
        // error.
        error = std::exchange(deliveryError_, nullptr);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void ThumbnailPipeline::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // Only queued jobs are dropped; jobs a worker has already taken still pass through decoded_
    // and are delivered, so the output stays a prefix.
    dropQueued();
}

std::size_t ThumbnailPipeline::droppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void ThumbnailPipeline::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            workQueued_.wait(lock, [&] { return !queue_.empty() || workersStopping_; });
            // A worker exits only when it is told to stop and the queue is empty, so queued jobs
            // are drained first.
            if (queue_.empty()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Reading, decoding and the preparation run outside the lock, so the workers run in
        // parallel.
        Prepared prepared = prepare(std::move(job.picture));
        prepared.charged = job.charged;
        std::unique_lock lock(mutex_);
        decoded_.emplace(job.sequence, std::move(prepared));
        // Whichever worker completes the next sequence delivers it, along with any later results
        // already parked.
        deliverReady(lock);
    }
}

bool ThumbnailPipeline::needsBytes() const {
    return options_.source == nullptr;
}

void ThumbnailPipeline::readBytes(FinishedPicture& picture, std::size_t length) const {
    const bool needed = options_.makeThumbnails || (options_.prepare && options_.prepareNeedsBytes);
    // Nothing is read when the pass kept the bytes, when nothing needs them, or when the length is
    // zero.
    if (options_.source == nullptr || !needed || !picture.bytes.empty() || length == 0) {
        return;
    }
    // Sectors that cannot be read come as zeros, as they came to the pass, which counted them.
    picture.bytes.resize((length + kSectorSize - 1) / kSectorSize * kSectorSize);
    UnreadableSectors again;
    readRun(*options_.source, picture.firstSector,
            static_cast<std::uint32_t>(picture.bytes.size() / kSectorSize), picture.bytes, again);
    picture.bytes.resize(length);
}

ThumbnailPipeline::Prepared ThumbnailPipeline::prepare(FinishedPicture picture) const {
    Prepared prepared;
    ThumbnailedPicture& result = prepared.result;
    // The pass measures what it finishes; a picture from elsewhere is measured here.
    const std::size_t collected = picture.collectedBytes();
    // Without findEnds, all collected bytes count; with a known length, that length is capped at
    // what was collected; otherwise pictureEnd scans the kept bytes.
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

Thumbnail ThumbnailPipeline::thumbnailOf(const FinishedPicture& picture) const {
    if (!options_.makeThumbnails) {
        return {};
    }
    Thumbnail thumbnail;
    try {
        thumbnail = options_.decoder(picture.bytes);
    } catch (...) {
        thumbnail = Thumbnail{};
    }
    // A decoder that throws and one that returns a null image both end with the placeholder.
    if (thumbnail.image.isNull()) {
        thumbnail = PlaceholderThumbnail();
    }
    return thumbnail;
}

void ThumbnailPipeline::deliverReady(std::unique_lock<std::mutex>& lock) {
    // Only one thread delivers at a time, so deliveries never overlap and stay in order.
    if (delivering_) {
        return;  // the thread that delivers now picks this one up when its turn comes
    }
    delivering_ = true;
    // Stops at the first gap: a later picture finished early waits in decoded_ until the one
    // before it arrives.
    while (!decoded_.empty() && decoded_.begin()->first == nextToDeliver_) {
        auto next = decoded_.extract(decoded_.begin());
        const std::size_t bytes = next.mapped().charged;
        deliverNow(std::move(next.mapped()), lock);
        ++nextToDeliver_;
        // The counters fall after every delivery, even a dropped one, so finish()'s wait for zero
        // can end.
        --picturesInFlight_;
        bytesInFlight_ -= bytes;
        progressed_.notify_all();
    }
    delivering_ = false;
}

void ThumbnailPipeline::deliverNow(Prepared prepared, std::unique_lock<std::mutex>& lock) {
    // Once a delivery has failed, each later picture is counted as dropped instead of being
    // delivered.
    if (deliveryError_) {
        ++dropped_;
        return;
    }
    std::exception_ptr error = prepared.failure;
    if (!error) {
        // The lock is released during the callback so that workers and AddThumbnail keep going;
        // delivering_ keeps other threads from delivering meanwhile.
        lock.unlock();
        try {
            deliver_(std::move(prepared.result));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
    }
    // Only the first error is kept; queued jobs are dropped at once so that a pass waiting for
    // room stops waiting.
    if (error && !deliveryError_) {
        deliveryError_ = error;
        dropQueued();
    }
}

void ThumbnailPipeline::dropQueued() {
    // Each queued job gives back its slot and its bytes; jobs already taken by workers are not in
    // queue_ and are settled when they are delivered.
    for (const Job& job : queue_) {
        ++dropped_;
        --picturesInFlight_;
        bytesInFlight_ -= job.charged;
    }
    queue_.clear();
    progressed_.notify_all();
}

}  // namespace qvx
