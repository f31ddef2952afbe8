// The decoding walk over JPEGs (validateJpeg: every scan's codes, no IDCT), megabytes of
// picture per second, against two baselines over the same bytes in the same run: libjpeg's
// entropy decoding alone (jpeg_read_coefficients: the codes decoded into coefficients, no
// IDCT), and a checksum (reading the bytes). Pictures: the demo card's originals, the baseline
// ones as the camera wrote them and all of them recoded progressive (by libjpeg, losslessly,
// as jpegtran -progressive does); more JPEGs may be named after the flags (libjpeg ends the
// program on a picture it cannot read).
//
//   build/bin/jpeg_walk_bench [--benchmark_min_time=1] [more.jpg ...]
//
// Prints Google Benchmark's table (bytes_per_second), then each set's walk time as a multiple
// of libjpeg's and of the checksum's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include "carving/jpeg_validation.h"

namespace qvx {
namespace {

using Picture = std::vector<unsigned char>;

std::vector<Picture> gCamera;       // baseline, as written
std::vector<Picture> gProgressive;  // progressive

Picture readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

ByteSpan bytesOf(const Picture& picture) {
    return {reinterpret_cast<const std::byte*>(picture.data()), picture.size()};
}

// A picture opened by libjpeg, its header read. libjpeg ends the program on an error.
class LibjpegReader {
  public:
    explicit LibjpegReader(const Picture& picture) {
        info_.err = jpeg_std_error(&errors_);
        jpeg_create_decompress(&info_);
        jpeg_mem_src(&info_, picture.data(), picture.size());
        jpeg_read_header(&info_, TRUE);
    }
    ~LibjpegReader() { jpeg_destroy_decompress(&info_); }
    LibjpegReader(const LibjpegReader&) = delete;
    LibjpegReader& operator=(const LibjpegReader&) = delete;

    jpeg_decompress_struct* info() { return &info_; }

  private:
    jpeg_error_mgr errors_{};
    jpeg_decompress_struct info_{};
};

bool isProgressive(const Picture& picture) {
    LibjpegReader reader(picture);
    return jpeg_has_multiple_scans(reader.info()) != 0;
}

// The picture's coefficients written again as a progressive JPEG (what jpegtran -progressive
// does).
Picture recodedProgressive(const Picture& picture) {
    LibjpegReader reader(picture);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(reader.info());
    jpeg_compress_struct out{};
    out.err = reader.info()->err;
    jpeg_create_compress(&out);
    jpeg_copy_critical_parameters(reader.info(), &out);
    jpeg_simple_progression(&out);
    unsigned char* written = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &written, &size);
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(reader.info());
    Picture result(written, written + size);
    jpeg_destroy_compress(&out);
    std::free(written);
    return result;
}

// Every code of every scan decoded by libjpeg into its coefficient arrays.
bool libjpegEntropyDecode(const Picture& picture) {
    LibjpegReader reader(picture);
    const bool decoded = jpeg_read_coefficients(reader.info()) != nullptr;
    jpeg_finish_decompress(reader.info());
    return decoded;
}

std::uint64_t checksum(const Picture& picture) {
    std::uint64_t sum = 0;
    for (const unsigned char byte : picture) {
        sum = sum * 31 + byte;
    }
    return sum;
}

const std::vector<Picture>& setOf(const benchmark::State& state) {
    return state.range(0) == 0 ? gCamera : gProgressive;
}

std::int64_t bytesIn(const std::vector<Picture>& pictures) {
    std::int64_t bytes = 0;
    for (const Picture& picture : pictures) {
        bytes += static_cast<std::int64_t>(picture.size());
    }
    return bytes;
}

// `work` done on every picture of the benchmark's set, each iteration.
template <class Work>
void overPictures(benchmark::State& state, Work work) {
    const auto& pictures = setOf(state);
    for (auto _ : state) {
        for (const Picture& picture : pictures) {
            benchmark::DoNotOptimize(work(picture));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytesIn(pictures));
}

void Walk(benchmark::State& state) {
    overPictures(state, [](const Picture& picture) { return validateJpeg(bytesOf(picture)); });
}

// As a search joining pictures walks them: with the trail of DC levels.
void WalkWithTrail(benchmark::State& state) {
    overPictures(state, [](const Picture& picture) {
        JpegDcTrail trail;
        return validateJpeg(bytesOf(picture), &trail);
    });
}

void LibjpegEntropy(benchmark::State& state) {
    overPictures(state, libjpegEntropyDecode);
}

void Checksum(benchmark::State& state) {
    overPictures(state, checksum);
}

void bothSets(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Walk)->Apply(bothSets);
BENCHMARK(WalkWithTrail)->Apply(bothSets);
BENCHMARK(LibjpegEntropy)->Apply(bothSets);
BENCHMARK(Checksum)->Apply(bothSets);

// The table as usual, then each set's walk time as a multiple of each baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* set : {"0", "1"}) {
            const auto time = [&](const char* name) {
                const auto found = times_.find(std::string(name) + "/progressive:" + set);
                return found == times_.end() ? 0.0 : found->second;
            };
            const double libjpeg = time("LibjpegEntropy");
            const double sum = time("Checksum");
            for (const char* walk : {"Walk", "WalkWithTrail"}) {
                if (time(walk) > 0 && libjpeg > 0 && sum > 0) {
                    std::printf("%s %s: %.2f x libjpeg's entropy decoding, %.1f x the checksum\n",
                                walk, set[0] == '0' ? "camera" : "progressive",
                                time(walk) / libjpeg, time(walk) / sum);
                }
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace qvx

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(QVX_DEMO_ORIGINALS)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".JPG" || extension == ".jpg") {
            paths.push_back(entry.path());
        }
    }
    for (int i = 1; i < argc; ++i) {
        paths.emplace_back(argv[i]);
    }
    for (const auto& path : paths) {
        qvx::Picture picture = qvx::readFile(path);
        if (qvx::isProgressive(picture)) {
            qvx::gProgressive.push_back(std::move(picture));
            continue;
        }
        qvx::Picture progressive = qvx::recodedProgressive(picture);
        if (!progressive.empty()) {
            qvx::gProgressive.push_back(std::move(progressive));
        }
        qvx::gCamera.push_back(std::move(picture));
    }
    if (qvx::gCamera.empty() || qvx::gProgressive.empty()) {
        std::fprintf(stderr,
                     "jpeg_walk_bench: no pictures in %s (cmake --build build --target "
                     "demo_image)\n",
                     QVX_DEMO_ORIGINALS);
        return 1;
    }
    std::printf("camera: %zu pictures, %.1f MB; progressive: %zu pictures, %.1f MB\n",
                qvx::gCamera.size(), static_cast<double>(qvx::bytesIn(qvx::gCamera)) / 1e6,
                qvx::gProgressive.size(),
                static_cast<double>(qvx::bytesIn(qvx::gProgressive)) / 1e6);
    qvx::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
