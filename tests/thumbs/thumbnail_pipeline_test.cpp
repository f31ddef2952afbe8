/*
 * Tests ThumbnailPipeline, which takes finished pictures through AddThumbnail, decodes and
 * prepares them on a pool of worker threads, and hands each one to the delivery callback in the
 * order it was taken in. Most tests use pictures that carry their number in their first bytes,
 * with a fake decoder that paints that number into the thumbnail, so each delivery can be matched
 * to its picture. Gate holds decoders still so a test can fill the in-flight bounds or cancel at a
 * chosen moment. finish and the destructor both deliver everything taken in, while cancel drops
 * what no thread has started.
 */
#include "carving/thumbs/thumbnail_pipeline.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "picture_bytes.h"

namespace qvx {
namespace {

// A picture whose bytes carry its own number, so a fake decoder can tell which one it has.
FinishedPicture numbered(std::int32_t index, std::size_t size = 512) {
    FinishedPicture picture;
    picture.name = "VOKA" + std::to_string(index) + ".jpg";
    picture.itemIndex = index;
    picture.firstSector = 1000 + static_cast<std::uint64_t>(index);
    // The buffer is at least four bytes, so the number always fits; it is stored in host byte
    // order and read back by numberIn.
    picture.bytes.resize(std::max(size, sizeof(index)));
    std::memcpy(picture.bytes.data(), &index, sizeof(index));
    return picture;
}

std::int32_t numberIn(std::span<const std::byte> bytes) {
    std::int32_t index = 0;
    // Assumes bytes holds at least four bytes, which numbered ensures.
    std::memcpy(&index, bytes.data(), sizeof(index));
    return index;
}

// A thumbnail whose first pixel holds the picture's number.
Thumbnail markedThumbnail(std::int32_t index) {
    QImage image(kThumbnailSize, QImage::Format_RGB32);
    // The number sits in the low 24 bits of the colour, which markIn masks back out, so numbers up
    // to 16777215 round-trip.
    image.fill(QColor::fromRgb(static_cast<QRgb>(index)));
    return {image, PictureOrigin::Whole};
}

std::int32_t markIn(const QImage& image) {
    return static_cast<std::int32_t>(image.pixel(0, 0) & 0xFFFFFF);
}

// Holds decoders until the test opens it, and tells how many are waiting.
class Gate {
  public:
    // Counts itself as waiting and wakes waitForWaiting before it blocks. Once opened the gate
    // stays open, so later decoders pass straight through.
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void waitForWaiting(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// A pool of `workers` whose decoder runs `beforeDecode` and then marks each thumbnail with its
// picture's number.
ThumbnailPipeline::Options markingPool(
    unsigned workers, std::size_t maxPicturesInFlight, std::function<void()> beforeDecode = [] {}) {
    ThumbnailPipeline::Options options;
    options.workers = workers;
    options.maxPicturesInFlight = maxPicturesInFlight;
    // The lambda copies beforeDecode, because the options outlive this call.
    options.decoder = [beforeDecode](std::span<const std::byte> bytes) {
        beforeDecode();
        return markedThumbnail(numberIn(bytes));
    };
    return options;
}

TEST(ThumbnailPipeline, DeliversEveryPictureInOrderWhateverTheDecodeTimes) {
    constexpr int kPictures = 400;
    std::atomic<int> decoding{0};
    std::atomic<int> mostAtOnce{0};
    std::vector<std::int32_t> order;
    ThumbnailPipeline::Options options;
    options.workers = 8;
    options.decoder = [&](std::span<const std::byte> bytes) {
        // A compare-exchange loop raises mostAtOnce to the highest number of decodes running
        // together. On failure it reloads most and tries again while now is still larger.
        const int now = ++decoding;
        int most = mostAtOnce.load();
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        const std::int32_t index = numberIn(bytes);
        // Seeded by its index, each picture sleeps a fixed but different time under 3 ms, so
        // decodes finish out of order and the delivery order is really tested.
        std::mt19937 random(static_cast<unsigned>(index));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        --decoding;
        return markedThumbnail(index);
    };
    ThumbnailPipeline pipeline(
        [&](ThumbnailedPicture result) {
            EXPECT_EQ(markIn(result.thumbnail.image), result.picture.itemIndex);
            EXPECT_EQ(result.picture.firstSector,
                      1000 + static_cast<std::uint64_t>(result.picture.itemIndex));
            order.push_back(result.picture.itemIndex);
        },
        options);
    for (std::int32_t i = 0; i < kPictures; ++i) {
        pipeline.AddThumbnail(numbered(i));
    }
    pipeline.finish();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kPictures));
    for (std::int32_t i = 0; i < kPictures; ++i) {
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    // More than one decode at a time shows that the work is spread over the workers.
    EXPECT_GT(mostAtOnce.load(), 1) << "decoded one at a time";
    EXPECT_EQ(pipeline.droppedCount(), 0U);
}

TEST(ThumbnailPipeline, MakesRealThumbnailsByDefault) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    std::vector<QColor> seen;
    {
        ThumbnailPipeline pipeline([&](ThumbnailedPicture result) {
            EXPECT_EQ(result.thumbnail.image.size(), QSize(100, 75)) << "320 x 240 fitted";
            seen.push_back(test::meanColour(result.thumbnail.image));
        });
        std::int32_t index = 0;
        for (const QColor& colour : colours) {
            FinishedPicture picture = numbered(index++);
            picture.bytes = test::encode(test::solid({320, 240}, colour), "jpg");
            pipeline.AddThumbnail(std::move(picture));
        }
        // Its bytes hold only a number, not an image, so the real decoder fails and the
        // placeholder is expected.
        FinishedPicture garbage = numbered(index);
        pipeline.AddThumbnail(std::move(garbage));
    }
    // The pipeline's scope ended without a call to finish, so its destructor delivered all seven
    // pictures.
    ASSERT_EQ(seen.size(), std::size(colours) + 1);
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        EXPECT_TRUE(test::near(seen[i].rgb(), colours[i])) << i;
    }
    // The undecodable picture's mean colour must match the placeholder's mean colour.
    EXPECT_TRUE(test::near(seen.back().rgb(), test::meanColour(PlaceholderThumbnail().image)));
}

TEST(ThumbnailPipeline, ADecoderThatThrowsOrFailsCostsOnlyTheThumbnail) {
    constexpr int kPictures = 60;
    ThumbnailPipeline::Options options;
    options.workers = 4;
    options.decoder = [](std::span<const std::byte> bytes) -> Thumbnail {
        const std::int32_t index = numberIn(bytes);
        // index % 4 picks the outcome: 0 decodes, 1 throws a std::exception, 2 throws an int, and
        // 3 returns a null image. Each of the last three must become the placeholder.
        switch (index % 4) {
            case 1:
                throw std::runtime_error("decoder failed");
            case 2:
                throw 42;  // not even a std::exception
            case 3:
                return {};  // no image at all
            default:
                return markedThumbnail(index);
        }
    };
    const QImage placeholder = PlaceholderThumbnail().image;
    std::vector<std::int32_t> order;
    ThumbnailPipeline pipeline(
        [&](ThumbnailedPicture result) {
            const std::int32_t index = result.picture.itemIndex;
            order.push_back(index);
            if (index % 4 == 0) {
                EXPECT_EQ(markIn(result.thumbnail.image), index);
            } else {
                EXPECT_EQ(result.thumbnail.origin, PictureOrigin::Placeholder) << index;
                EXPECT_EQ(result.thumbnail.image, placeholder) << index;
            }
        },
        options);
    for (std::int32_t i = 0; i < kPictures; ++i) {
        pipeline.AddThumbnail(numbered(i));
    }
    pipeline.finish();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kPictures));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(ThumbnailPipeline, ReadingWaitsWhileTooMuchIsInFlight) {
    struct Case {
        const char* label;
        std::size_t maxPictures;
        std::size_t maxBytes;
        std::size_t pictureSize;
        std::size_t bound;  // pictures taken in but not yet delivered, at most
    };
    // bound is how many pictures the pass can add before it waits: 3 by count, 5000 / 1000 = 5 by
    // bytes, and 1 when a single picture exceeds the byte bound.
    const Case cases[] = {
        {"by count", 3, std::size_t{1} << 30, 1000, 3},
        {"by bytes", 100, 5000, 1000, 5},
        {"a picture larger than the byte bound goes alone", 100, 500, 1000, 1},
    };
    constexpr std::size_t kPictures = 40;
    for (const Case& c : cases) {
        Gate gate;
        std::atomic<std::size_t> added{0};
        std::atomic<std::size_t> delivered{0};
        std::size_t mostInFlight = 0;
        // Every decode waits at the gate, so nothing is delivered until the test opens it, and the
        // pass fills the pipeline up to its bound.
        ThumbnailPipeline::Options options = markingPool(4, c.maxPictures, [&] { gate.pass(); });
        options.maxBytesInFlight = c.maxBytes;
        ThumbnailPipeline pipeline([&](ThumbnailedPicture) { ++delivered; }, options);
        std::thread pass([&] {
            for (std::size_t i = 0; i < kPictures; ++i) {
                pipeline.AddThumbnail(numbered(static_cast<std::int32_t>(i), c.pictureSize));
                ++added;
                added.notify_all();
                const std::size_t out = std::min(added.load(), delivered.load());
                // Only the pass thread writes mostInFlight, and the test reads it only after the
                // join.
                mostInFlight = std::max(mostInFlight, added.load() - out);
            }
        });
        // Nothing is decoded until the pass has filled what it may.
        for (std::size_t seen = added.load(); seen < c.bound; seen = added.load()) {
            // Blocks until added changes, so the gate opens only once the pass has added bound
            // pictures.
            added.wait(seen);
        }
        gate.open();
        pass.join();
        pipeline.finish();
        EXPECT_EQ(delivered.load(), kPictures) << c.label;
        // Equality means the bound was reached and never passed.
        EXPECT_EQ(mostInFlight, c.bound) << c.label;
    }
}

TEST(ThumbnailPipeline, FinishingOrDestroyingDeliversEverythingTakenIn) {
    // Runs once ending with finish and once leaving the cleanup to the destructor; each run must
    // deliver all 50 pictures.
    for (const bool callFinish : {true, false}) {
        std::atomic<int> delivered{0};
        {
            const ThumbnailPipeline::Options options = markingPool(
                3, 50, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
            ThumbnailPipeline pipeline([&](ThumbnailedPicture) { ++delivered; }, options);
            for (std::int32_t i = 0; i < 50; ++i) {
                pipeline.AddThumbnail(numbered(i));
            }
            if (callFinish) {
                pipeline.finish();
                EXPECT_EQ(delivered.load(), 50);
            }
        }
        EXPECT_EQ(delivered.load(), 50) << (callFinish ? "finish" : "destructor");
    }
}

TEST(ThumbnailPipeline, CancelDropsWhatNoThreadHasStartedAndKeepsTheOrder) {
    Gate gate;
    const ThumbnailPipeline::Options options = markingPool(2, 10, [&] { gate.pass(); });
    std::vector<std::int32_t> order;
    ThumbnailPipeline pipeline(
        [&](ThumbnailedPicture result) { order.push_back(result.picture.itemIndex); }, options);
    for (std::int32_t i = 0; i < 10; ++i) {
        pipeline.AddThumbnail(numbered(i));
    }
    // There are two workers, so pictures 0 and 1 are held at the gate while 2 to 9 wait in the
    // queue.
    gate.waitForWaiting(2);  // pictures 0 and 1 are being decoded
    pipeline.cancel();
    // A picture added after cancel is dropped too: pictures 2 to 9 plus picture 10 make 9 dropped.
    pipeline.AddThumbnail(numbered(10));
    gate.open();
    pipeline.finish();
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(pipeline.droppedCount(), 9U);
}

TEST(ThumbnailPipeline, CancelFromAnotherThreadReleasesAWaitingPass) {
    Gate gate;
    // One worker and one picture in flight: picture 0 holds the gate, so adding picture 1 has to
    // wait for room.
    const ThumbnailPipeline::Options options = markingPool(1, 1, [&] { gate.pass(); });
    std::atomic<int> delivered{0};
    ThumbnailPipeline pipeline([&](ThumbnailedPicture) { ++delivered; }, options);
    std::latch passStarted(1);
    std::thread pass([&] {
        passStarted.count_down();
        for (std::int32_t i = 0; i < 5; ++i) {
            pipeline.AddThumbnail(numbered(i));  // the second waits for room
        }
    });
    passStarted.wait();
    gate.waitForWaiting(1);
    pipeline.cancel();
    pass.join();  // returns although no room was ever made
    gate.open();
    pipeline.finish();
    EXPECT_EQ(delivered.load(), 1);
    // Picture 0 is delivered and pictures 1 to 4 are dropped.
    EXPECT_EQ(pipeline.droppedCount(), 4U);
}

TEST(ThumbnailPipeline, AFailedDeliveryEndsTheDeliveriesAndComesOutOfFinish) {
    // The failure comes from the delivery itself or from the picture's preparation.
    for (const bool inPreparation : {false, true}) {
        for (const bool makeThumbnails : {true, false}) {
            const std::string what =
                fmt::format("preparation {}, thumbnails {}", inPreparation, makeThumbnails);
            ThumbnailPipeline::Options options = markingPool(4, 0);
            options.makeThumbnails = makeThumbnails;
            // Whether thrown in delivery or in prepare, the failure must stop all deliveries after
            // picture 4.
            auto failAtFive = [](const ThumbnailedPicture& result) {
                if (result.picture.itemIndex == 5) {
                    throw std::runtime_error("disk full");
                }
            };
            if (inPreparation) {
                options.prepare = failAtFive;
            }
            std::vector<std::int32_t> order;
            ThumbnailPipeline pipeline(
                [&](ThumbnailedPicture result) {
                    if (!inPreparation) {
                        failAtFive(result);
                    }
                    order.push_back(result.picture.itemIndex);
                },
                options);
            for (std::int32_t i = 0; i < 30; ++i) {
                pipeline.AddThumbnail(numbered(i));
            }
            // finish rethrows the failure once; the second call to finish below must not throw
            // again.
            EXPECT_THROW(pipeline.finish(), std::runtime_error) << what;
            EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4})) << what;
            // Of 30 pictures, 5 are delivered, picture 5 fails, and pictures 6 to 29 make up the
            // 24 dropped.
            EXPECT_EQ(pipeline.droppedCount(), 24U) << what;
            EXPECT_NO_THROW(pipeline.finish());
        }
    }
}

// A JPEG that ends 10 bytes before its collected bytes do.
FinishedPicture jpegWithTail(std::int32_t index) {
    // A size of 0 still gives four bytes, which the JPEG bytes then replace, so the index lives
    // only in itemIndex.
    FinishedPicture picture = numbered(index, 0);
    // 22 bytes are collected; the tests expect a length of 12 when findEnds is on and the full 22
    // when it is off.
    const std::uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0xFF, 0x00, 0x34, 0xFF,
                                  0xD9, 0xFF, 0xD9, 0,    0,    0,    0,    0,    0,    0,    0};
    picture.bytes.assign(reinterpret_cast<const std::byte*>(std::begin(bytes)),
                         reinterpret_cast<const std::byte*>(std::end(bytes)));
    return picture;
}

TEST(ThumbnailPipeline, PreparesEachPictureOnThePoolBeforeItsDelivery) {
    for (const bool findEnds : {true, false}) {
        constexpr int kPictures = 200;
        std::mutex mutex;
        std::set<std::int32_t> prepared;
        std::atomic<int> preparing{0};
        std::atomic<int> mostAtOnce{0};
        const std::thread::id caller = std::this_thread::get_id();
        ThumbnailPipeline::Options options;
        options.makeThumbnails = false;  // the pool runs for the preparation alone
        options.workers = 4;
        options.findEnds = findEnds;
        options.prepare = [&](const ThumbnailedPicture& result) {
            // Preparation must run on a pool thread, not on the thread that adds pictures.
            EXPECT_NE(std::this_thread::get_id(), caller);
            // pictureBytes is already set when prepare runs, with the same value the delivery
            // sees.
            EXPECT_EQ(result.pictureBytes, findEnds ? 12U : 22U);
            const int now = ++preparing;
            int most = mostAtOnce.load();
            while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            --preparing;
            std::lock_guard lock(mutex);
            prepared.insert(result.picture.itemIndex);
        };
        std::vector<std::int32_t> order;
        ThumbnailPipeline pipeline(
            [&](ThumbnailedPicture result) {
                EXPECT_TRUE(result.thumbnail.image.isNull());
                EXPECT_EQ(result.pictureBytes, findEnds ? 12U : 22U);
                std::lock_guard lock(mutex);
                // Each picture must be prepared before it is delivered.
                EXPECT_EQ(prepared.count(result.picture.itemIndex), 1U);
                order.push_back(result.picture.itemIndex);
            },
            options);
        for (std::int32_t i = 0; i < kPictures; ++i) {
            pipeline.AddThumbnail(jpegWithTail(i));
        }
        pipeline.finish();
        ASSERT_EQ(order.size(), static_cast<std::size_t>(kPictures)) << findEnds;
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << findEnds;
        EXPECT_GT(mostAtOnce.load(), 1) << "prepared one at a time";
    }
}

TEST(ThumbnailPipeline, WithoutThumbnailsDeliversAtOnceAndNeverDecodes) {
    ThumbnailPipeline::Options options;
    options.makeThumbnails = false;
    options.decoder = [](std::span<const std::byte>) -> Thumbnail {
        ADD_FAILURE() << "decoded although thumbnails are off";
        return {};
    };
    std::vector<std::int32_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    ThumbnailPipeline pipeline(
        [&](ThumbnailedPicture result) {
            // Without thumbnails, each picture is delivered on the adding thread inside
            // AddThumbnail, which the size check below confirms.
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_TRUE(result.thumbnail.image.isNull());
            EXPECT_EQ(result.picture.bytes.size(), 512U);
            order.push_back(result.picture.itemIndex);
        },
        options);
    for (std::int32_t i = 0; i < 5; ++i) {
        pipeline.AddThumbnail(numbered(i));
        EXPECT_EQ(order.size(), static_cast<std::size_t>(i + 1));
    }
    pipeline.finish();
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace qvx
