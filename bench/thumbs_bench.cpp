// Thumbnails of camera-sized JPEGs (24 MP, quality 90), pictures per second: with and without
// an embedded EXIF thumbnail, on one thread and on the pool of all cores, against decoding the
// whole picture at full size (what a thumbnailer without scaled decoding does). Rates are by
// wall time; the CPU column is the CPU time of the whole process (all threads), which stays
// meaningful on a machine that other work shares.
//
//   build/bin/thumbs_bench --benchmark_counters_tabular=true --benchmark_min_time=2
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "carving/thumbs/thumbnail.h"
#include "carving/thumbs/thumbnail_pipeline.h"
#include "picture_bytes.h"

namespace qvx {
namespace {

constexpr QSize kCameraSize{6000, 4000};
constexpr int kPictures = 4;

// Shapes over a gradient with sensor-like noise: compresses like a photo (8 to 9 MB at
// quality 90), unlike a flat test card.
QImage photoLike(unsigned seed) {
    QImage picture(kCameraSize, QImage::Format_RGB32);
    std::uint32_t state = seed * 2654435761U + 1;
    const auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    };
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kCameraSize.height());
    sky.setColorAt(0, QColor::fromHsv(static_cast<int>(next() % 360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(static_cast<int>(next() % 360), 160, 90));
    painter.fillRect(picture.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        painter.setBrush(QColor::fromHsv(static_cast<int>(next() % 360),
                                         static_cast<int>(next() % 256),
                                         static_cast<int>(next() % 256)));
        painter.drawEllipse(
            QPoint(static_cast<int>(next() % 6000), static_cast<int>(next() % 4000)),
            static_cast<int>(next() % 900), static_cast<int>(next() % 600));
    }
    painter.end();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int grain = static_cast<int>(next() % 25) - 12;
            const QRgb p = line[x];
            line[x] =
                qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                     std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return picture;
}

struct Corpus {
    std::vector<test::Bytes> plain;
    std::vector<test::Bytes> withThumbnail;
};

const Corpus& corpus() {
    static const Corpus pictures = [] {
        Corpus c;
        for (unsigned i = 0; i < kPictures; ++i) {
            const QImage picture = photoLike(i + 1);
            c.plain.push_back(test::encode(picture, "jpg", 90));
            const QByteArray thumbnail = test::toByteArray(test::encode(
                picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "jpg",
                90));
            c.withThumbnail.push_back(test::withExifThumbnail(c.plain.back(), thumbnail));
        }
        return c;
    }();
    return pictures;
}

const std::vector<test::Bytes>& pictures(const benchmark::State& state) {
    return state.range(0) != 0 ? corpus().withThumbnail : corpus().plain;
}

void label(benchmark::State& state) {
    std::size_t bytes = 0;
    for (const test::Bytes& p : pictures(state)) {
        bytes += p.size();
    }
    state.SetLabel(state.range(0) != 0 ? "with EXIF thumbnail" : "no EXIF thumbnail");
    state.counters["MB/picture"] =
        static_cast<double>(bytes) / static_cast<double>(pictures(state).size()) / 1e6;
}

// Baseline: the whole picture decoded at full size, then scaled.
void FullSizeDecode(benchmark::State& state) {
    const auto& set = pictures(state);
    std::size_t i = 0;
    for (auto _ : state) {
        const test::Bytes& bytes = set[i++ % set.size()];
        QImage picture;
        picture.loadFromData(test::toByteArray(bytes));
        benchmark::DoNotOptimize(FitToThumbnail(picture));
    }
    state.SetItemsProcessed(state.iterations());
    label(state);
}

void OneThread(benchmark::State& state) {
    const auto& set = pictures(state);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeThumbnail(set[i++ % set.size()]));
    }
    state.SetItemsProcessed(state.iterations());
    label(state);
}

// The pool as a carving pass uses it (one worker, then one per core): a batch of pictures handed
// over one by one, each in its own FinishedPicture (made outside the timing), and drained.
void Pool(benchmark::State& state) {
    const auto& set = pictures(state);
    constexpr int kBatch = 16;
    std::int64_t delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<FinishedPicture> batch(kBatch);
        for (int i = 0; i < kBatch; ++i) {
            batch[static_cast<std::size_t>(i)].itemIndex = i;
            batch[static_cast<std::size_t>(i)].bytes =
                set[static_cast<std::size_t>(i) % set.size()];
        }
        state.ResumeTiming();
        ThumbnailPipeline::Options options;
        options.workers = static_cast<unsigned>(state.range(1));
        ThumbnailPipeline pipeline([&](ThumbnailedPicture) { ++delivered; }, options);
        for (FinishedPicture& picture : batch) {
            pipeline.AddThumbnail(std::move(picture));
        }
        pipeline.finish();
    }
    state.SetItemsProcessed(delivered);
    label(state);
    state.counters["workers"] = state.range(1) != 0 ? static_cast<double>(state.range(1))
                                                    : std::thread::hardware_concurrency();
}

BENCHMARK(FullSizeDecode)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(OneThread)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// Second argument: workers, 0 = one per core.
BENCHMARK(Pool)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace qvx

int main(int argc, char** argv) {
    qvx::QuietDecoderWarnings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
