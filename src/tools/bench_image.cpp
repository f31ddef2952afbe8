/*
 * Writes a benchmark raw image of camera JPEGs laid out at sector boundaries with random filler
 * around them, plus an answer key in the same columns as writeAnswerKey. Pictures are painted and
 * encoded in parallel batches, one async task each, but they are placed in index order on the
 * calling thread. cameraPicture seeds its own generator from the seed and the index. A single
 * RandomFiller draws every gap length and filler byte in a fixed order. The output therefore does
 * not depend on how many cores make the pictures.
 */
#include "tools/bench_image.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "tools/answer_key.h"
#include "tools/picture_encoder.h"
#include "tools/picture_locator.h"
#include "tools/scene_painter.h"
#include "tools/seeded_random.h"

namespace qvx::tools {
namespace {

struct CameraSize {
    int width;
    int height;
};

// 12 MP from compacts and phones, 8 MP from older cameras, 16 MP from system cameras.
constexpr CameraSize kCameraSizes[] = {{4000, 3000}, {4032, 3024}, {3264, 2448}, {4608, 3456}};
constexpr Scene kScenes[] = {Scene::Landscape, Scene::Sunset, Scene::Town, Scene::Meadow,
                             Scene::Shapes};

// Painting and encoding run on every core; exiv2's metadata writer is not known to be safe on
// several threads at once, so it runs on one at a time.
std::mutex exifLock;

// The generator seed is seed * 1000003 + index, so picture 7 with seed 1 always starts from
// 1000010, whichever thread makes it.
QByteArray cameraPicture(int index, std::uint64_t seed) {
    SeededRandom random(seed * 1000003ULL + static_cast<std::uint64_t>(index));
    const CameraSize size = kCameraSizes[random.between(0, 3)];
    const Scene scene = kScenes[random.between(0, 4)];
    const QImage picture = paintScene(scene, QSize(size.width, size.height), random.next(), 9);
    const QByteArray jpeg = withoutJfifSegment(
        encodeJpeg(picture, {.quality = random.between(88, 94), .progressive = false}));
    // The time comes from the index. For index 130: day 1 + 1 % 28 = 2, hour 8 + 2 % 12 = 10,
    // minute 130 % 60 = 10, second 910 % 60 = 10, giving "2024:05:02 10:10:10".
    const CameraTags tags{
        .make = "Kestrel",
        .model = "Kestrel K-200",
        .dateTimeOriginal = QString::asprintf("2024:05:%02d %02d:%02d:%02d", 1 + index / 100 % 28,
                                              8 + index / 60 % 12, index % 60, (index * 7) % 60),
        .iso = 100 * random.between(1, 16)};
    // The lock covers only the EXIF step, so painting and encoding within a batch still overlap.
    std::lock_guard lock(exifLock);
    return withCameraExif(jpeg, picture, tags);
}

// One generator supplies both gap lengths and filler bytes, and their draws interleave. Changing
// how many bytes are drawn for one therefore shifts every later value of the other.
class RandomFiller {
  public:
    explicit RandomFiller(std::uint64_t seed) : random_(seed) {}
    void write(std::ofstream& out, std::uint64_t count) {
        std::vector<char> chunk;
        while (count > 0) {
            // Filler is made in chunks of at most 1 MiB, so a large tail needs no buffer of its
            // whole size. A count of zero writes nothing.
            const std::uint64_t now = std::min<std::uint64_t>(count, 1 << 20);
            chunk.resize(now);
            for (std::uint64_t i = 0; i < now; ++i) {
                chunk[i] = static_cast<char>(random_.next() & 0xFF);
            }
            out.write(chunk.data(), static_cast<std::streamsize>(now));
            count -= now;
        }
    }
    // Gives 1 to 2 * average sectors, so every picture has at least one sector of random bytes
    // before it.
    std::uint64_t gapSectors(std::uint64_t average) { return 1 + random_.next() % (2 * average); }

  private:
    SeededRandom random_;
};

}  // namespace

std::uint64_t writeBenchImage(const BenchImageOptions& options) {
    std::ofstream out(options.image, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error("cannot write " + options.image.string());
    }
    std::ofstream key(options.answerKey);
    key << "name\ttype\tfate\tbytes\tsha256\tfirst_sector\texpected\n";

    // On average an eighth of each picture's share of the image goes to the random gap before it.
    const std::uint64_t averageGap = std::max<std::uint64_t>(
        1, options.bytes / kSectorSize / static_cast<std::uint64_t>(options.pictures) / 8);
    RandomFiller filler(options.seed);
    std::uint64_t written = 0;
    std::uint64_t pictureBytes = 0;
    // hardware_concurrency may report 0; the floor of 2 keeps at least two pictures per batch.
    const int batch = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    for (int first = 0; first < options.pictures; first += batch) {
        std::vector<std::future<QByteArray>> pending;
        for (int index = first; index < std::min(options.pictures, first + batch); ++index) {
            pending.push_back(std::async(std::launch::async, cameraPicture, index, options.seed));
        }
        for (std::size_t i = 0; i < pending.size(); ++i) {
            // Waiting on the futures in index order keeps positions and names independent of which
            // task ends first. An exception thrown in a task is rethrown here.
            const QByteArray picture = pending[i].get();
            const std::uint64_t gap = filler.gapSectors(averageGap) * kSectorSize;
            const std::uint64_t size = static_cast<std::uint64_t>(picture.size());
            // Pads to the next sector boundary. A size one byte past a multiple gets kSectorSize -
            // 1 bytes, and an exact multiple gets 0 because of the outer modulo.
            const std::uint64_t slack = (kSectorSize - size % kSectorSize) % kSectorSize;
            // The check includes the slack, so the picture and its padding fit and the final
            // filler still starts on a sector boundary. On failure, what was already written stays
            // in the file.
            if (written + gap + size + slack > options.bytes) {
                throw std::runtime_error("the pictures do not fit in the image; ask for fewer");
            }
            filler.write(out, gap);
            written += gap;
            out.write(picture.constData(), picture.size());
            filler.write(out, slack);
            const std::string name =
                "IMG_" + std::to_string(1000 + first + static_cast<int>(i)) + ".JPG";
            // The first sector is taken after the gap is counted and before the picture's size is
            // added, so it is where the picture begins.
            key << name << "\tjpeg\tin the image\t" << size << '\t' << sha256Hex(picture) << '\t'
                << written / kSectorSize << "\twhole\n";
            written += size + slack;
            pictureBytes += size;
        }
    }
    // The check above keeps written at or below options.bytes, so this tail brings the file to
    // exactly options.bytes.
    filler.write(out, options.bytes - written);
    if (!out || !key) {
        throw std::runtime_error("cannot write the benchmark image or its key");
    }
    // Counts picture bytes only, without gaps or slack.
    return pictureBytes;
}

}  // namespace qvx::tools
