// A pipeline given the searched source: the pass keeps no picture's bytes, and the pool reads
// each picture's own bytes from the source for its thumbnail and its saving.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "carving/carving_pass.h"
#include "carving/thumbs/thumbnail_pipeline.h"
#include "core/memory_sector_source.h"
#include "picture_bytes.h"

namespace qvx {
namespace {

using Bytes = std::vector<std::byte>;

// Reads may come from the pool's threads at once: the memory source is guarded.
class SharedSource final : public SectorSource {
  public:
    explicit SharedSource(Bytes bytes) : memory_(std::move(bytes)) {}
    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        // One lock guards each read, because the pool's threads may read at the same time.
        const std::lock_guard lock(mutex_);
        return memory_.readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return memory_.sectorCount(); }

  private:
    std::mutex mutex_;
    MemorySectorSource memory_;
};

TEST(ThumbnailPipelineSource, ThePoolReadsWhatThePassDidNotKeep) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    std::map<std::uint64_t, Bytes> placed;
    // The disk opens with 20 sectors of 0x11 filler, so the first picture starts at sector 20.
    Bytes disk(20 * kSectorSize, std::byte{0x11});
    for (const QColor& colour : colours) {
        const Bytes jpeg = test::encode(test::solid({800, 600}, colour), "jpg");
        const std::uint64_t sector = disk.size() / kSectorSize;
        placed[sector] = jpeg;
        disk.insert(disk.end(), jpeg.begin(), jpeg.end());
        // Pads to a sector boundary and adds filler: a 1000-byte JPEG at sector 20 ends inside
        // sector 21, the disk grows to 41 sectors, and the next picture starts at sector 41.
        disk.resize((disk.size() / kSectorSize + 20) * kSectorSize, std::byte{0x11});
    }
    SharedSource source(disk);
    SignatureTable general;
    ASSERT_TRUE(loadSignatureTableBesideExecutable(kGeneralTableFile, general));

    std::vector<ThumbnailedPicture> delivered;
    std::mutex preparedMutex;
    std::map<std::uint64_t, Bytes> prepared;
    ThumbnailPipeline::Options options;
    options.workers = 2;
    options.findEnds = true;
    // With a source set, the pipeline reads each picture's bytes itself, which is why needsBytes
    // is expected to be false.
    options.source = &source;
    options.prepare = [&](const ThumbnailedPicture& item) {
        // prepare runs on pool threads, so the map is guarded.
        const std::lock_guard lock(preparedMutex);
        prepared[item.picture.firstSector] = item.picture.bytes;
    };
    {
        // The block ends the pipeline before the checks below run.
        ThumbnailPipeline pipeline(
            [&](ThumbnailedPicture item) { delivered.push_back(std::move(item)); }, options);
        EXPECT_FALSE(pipeline.needsBytes());
        runPictureSearch(source, {0, disk.size() / kSectorSize}, general, nullptr, pipeline,
                         silentObserver());
        pipeline.finish();
    }
    ASSERT_EQ(delivered.size(), std::size(colours));
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        const ThumbnailedPicture& item = delivered[i];
        ASSERT_TRUE(placed.contains(item.picture.firstSector));
        const Bytes& original = placed[item.picture.firstSector];
        // pictureBytes is the JPEG's own length, while the collected bytes also take in filler
        // past its end.
        EXPECT_EQ(item.pictureBytes, original.size());
        EXPECT_GT(item.picture.collectedBytes(), original.size());
        EXPECT_EQ(prepared[item.picture.firstSector], original);
        EXPECT_EQ(item.thumbnail.origin, PictureOrigin::Whole);
        // Pictures arrive in disk order, so delivered[i] was made with colours[i].
        EXPECT_TRUE(test::near(test::meanColour(item.thumbnail.image).rgb(), colours[i])) << i;
    }
}

}  // namespace
}  // namespace qvx
