#include "tools/card_story.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <QFile>
#include <QPainter>

#include "tools/gif_encoder.h"
#include "tools/picture_encoder.h"
#include "tools/raw_containers.h"
#include "tools/scene_painter.h"
#include "tools/seeded_random.h"

namespace qvx::tools {
namespace {

// How a JPEG begins, as the devices that write them do.
enum class JpegStyle {
    Camera,    // EXIF APP1 first, with a thumbnail
    Edited,    // JFIF APP0, then EXIF with a thumbnail (a desktop program kept the camera's EXIF)
    Web,       // JFIF only
    Stripped,  // no APPn at all: the quantisation tables come first
};

struct JpegShot {
    std::string name;
    Scene scene;
    int width;
    int height;
    JpegStyle style;
    int quality;
    bool progressive;
    std::string taken;    // EXIF time; the file's time on the card follows it
    int thumbnailAt = 0;  // where a camera's EXIF thumbnail starts in the file; 0: where it falls
};

constexpr const char* kPictureFolder = "/DCIM/100KSTRL";

QByteArray makeJpeg(const JpegShot& shot, std::uint64_t seed) {
    const QImage picture = paintScene(shot.scene, QSize(shot.width, shot.height), seed, 6);
    QByteArray jpeg =
        encodeJpeg(picture, {.quality = shot.quality, .progressive = shot.progressive});
    const CameraTags tags{.make = "Kestrel",
                          .model = "Kestrel K-200",
                          .dateTimeOriginal = QString::fromStdString(shot.taken),
                          .iso = 100 + static_cast<int>(seed % 8) * 100};
    switch (shot.style) {
        case JpegStyle::Camera:
            return shot.thumbnailAt != 0
                       ? withCameraExifThumbnailAt(withoutJfifSegment(jpeg), picture, tags,
                                                   shot.thumbnailAt)
                       : withCameraExif(withoutJfifSegment(jpeg), picture, tags);
        case JpegStyle::Edited:
            return withCameraExif(jpeg, picture, tags);
        case JpegStyle::Web:
            return jpeg;
        case JpegStyle::Stripped:
            return withoutJfifSegment(jpeg);
    }
    return jpeg;
}

QImage transparentLogo(int side) {
    QImage logo(side, side, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(220, 60, 50, 230), QColor(40, 140, 220, 200),
                              QColor(250, 190, 30, 210)};
    for (int ring = 0; ring < 3; ++ring) {
        painter.setBrush(colours[ring]);
        const double inset = side * (0.08 + ring * 0.14);
        painter.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    }
    return logo;
}

// A blob that starts like a ZIP archive: something that is not a picture and must not be
// taken for one.
QByteArray zipLikeBlob(int size, std::uint64_t seed) {
    QByteArray blob("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10);
    SeededRandom random(seed);
    while (blob.size() < size) {
        blob.append(static_cast<char>(random.next() & 0xFF));
    }
    return blob;
}

QByteArray notes(const char* title, int lines) {
    QByteArray text = QByteArray(title) + "\n\n";
    for (int i = 1; i <= lines; ++i) {
        text += "Line " + QByteArray::number(i) +
                ": pictures from the trip, to be sorted and copied to the photo album.\n";
    }
    return text;
}

// Seconds since 1970 for an EXIF time "YYYY:MM:DD HH:MM:SS" (UTC), for the file times.
std::string epochOf(const std::string& exifTime) {
    int year, month, day, hour, minute, second;
    if (std::sscanf(exifTime.c_str(), "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6) {
        throw std::invalid_argument("bad EXIF time " + exifTime);
    }
    // Days from the civil date (proleptic Gregorian), the usual era-based formula.
    year -= month <= 2 ? 1 : 0;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097LL + dayOfEra - 719468;
    return std::to_string(days * 86400 + hour * 3600 + minute * 60 + second);
}

// FNV-1a: the same seed for a name everywhere (std::hash may differ between libraries).
std::uint64_t seedOf(const std::string& name) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    return hash;
}

class StoryWriter {
  public:
    explicit StoryWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void step(std::string action, std::vector<std::string> arguments = {}) {
        steps_.push_back({std::move(action), std::move(arguments)});
    }

    void file(const std::string& cardFolder, const std::string& name, const QByteArray& bytes,
              const std::string& taken, std::optional<Survival> survival) {
        QFile out(QString::fromStdString((folder_ / name).string()));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            throw std::runtime_error("cannot write " + (folder_ / name).string());
        }
        step("copy", {cardFolder + "/" + name, name, epochOf(taken),
                      survival ? survivalName(*survival) : "-"});
    }

    void picture(const std::string& cardFolder, const std::string& name, const QByteArray& bytes,
                 const std::string& taken, Survival survival) {
        if (!decodes(bytes)) {
            throw std::runtime_error(name + " does not decode");
        }
        file(cardFolder, name, bytes, taken, survival);
    }

    void shot(const JpegShot& shot, Survival survival = Survival::Whole) {
        picture(kPictureFolder, shot.name, makeJpeg(shot, seedOf(shot.name)), shot.taken, survival);
    }

    // A camera RAW (no program here decodes one) around the camera JPEG of `preview`.
    void raw(const std::string& name, const JpegShot& preview,
             QByteArray (*container)(const QByteArray&, int, std::uint64_t)) {
        const QByteArray jpeg = makeJpeg(preview, seedOf(preview.name));
        file(kPictureFolder, name, container(jpeg, 300 * 1024, seedOf(name)), preview.taken,
             Survival::Whole);
    }

    std::vector<StoryStep> finish() {
        std::ofstream plan(folder_ / "plan.tsv");
        for (const StoryStep& s : steps_) {
            plan << s.action;
            for (const std::string& argument : s.arguments) {
                plan << '\t' << argument;
            }
            plan << '\n';
        }
        if (!plan) {
            throw std::runtime_error("cannot write the plan");
        }
        return steps_;
    }

  private:
    std::filesystem::path folder_;
    std::vector<StoryStep> steps_;
};

}  // namespace

std::string survivalName(Survival survival) {
    switch (survival) {
        case Survival::Whole:
            return "whole";
        case Survival::Overwritten:
            return "overwritten";
        case Survival::Fragmented:
            return "fragmented";
    }
    return "?";
}

std::vector<StoryStep> writeCardStory(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    StoryWriter story(folder);
    using enum JpegStyle;
    using enum Scene;

    // The card's first life: a holiday on a camera, a few files from a computer.
    story.step("format", {"KESTREL", "4B3A2C1D"});
    story.step("mkdir", {"/DCIM"});
    story.step("mkdir", {kPictureFolder});
    story.step("mkdir", {"/Pictures"});
    story.file("", "notes.txt", notes("Holiday notes", 40), "2023:06:01 08:00:00", std::nullopt);
    // The files written after the quick format below land on this first picture's sectors.
    story.shot({"IMG_0001.JPG", Landscape, 4000, 3000, Camera, 92, false, "2023:06:14 09:12:31"},
               Survival::Overwritten);
    story.shot({"IMG_0002.JPG", Sunset, 3264, 2448, Camera, 90, false, "2023:06:14 21:03:10"});
    story.file("", "backup.zip", zipLikeBlob(180 * 1024, 7), "2023:06:15 07:30:00", std::nullopt);
    story.shot({"IMG_0003.JPG", Meadow, 2592, 1944, Camera, 90, false, "2023:06:15 11:40:02"});
    story.shot({"IMG_0004.JPG", Town, 1920, 1080, Edited, 88, false, "2023:06:15 22:15:45"});
    story.shot({"IMG_0005.JPG", Shapes, 1600, 1200, Web, 85, false, "2023:06:16 10:01:00"});
    story.shot({"IMG_0006.JPG", Landscape, 1024, 768, Camera, 90, false, "2023:06:16 13:22:19"});
    story.shot({"IMG_0007.JPG", Sunset, 640, 480, Camera, 90, true, "2023:06:16 20:48:37"});
    story.shot({"IMG_0008.JPG", Meadow, 320, 240, Stripped, 80, false, "2023:06:17 09:05:11"});
    story.shot({"IMG_0009.JPG", Town, 2048, 1536, Camera, 90, false, "2023:06:17 23:30:58"});
    story.shot({"IMG_0010.JPG", Landscape, 1200, 1600, Camera, 90, false, "2023:06:18 08:15:00"});
    story.shot({"IMG_0011.JPG", Sunset, 3000, 2000, Edited, 90, false, "2023:06:18 21:10:27"});
    story.shot({"IMG_0012.JPG", Shapes, 96, 64, Web, 75, false, "2023:06:19 12:00:00"});
    story.picture("/Pictures", "screenshot.png",
                  encodeAs(paintScene(Shapes, QSize(1280, 720), 11, 0), "png"),
                  "2023:06:20 10:00:00", Survival::Whole);
    story.picture("/Pictures", "logo.png", encodeAs(transparentLogo(256), "png"),
                  "2023:06:20 10:05:00", Survival::Whole);
    story.picture("/Pictures", "banner.gif",
                  encodeGif({paintScene(Shapes, QSize(320, 120), 21, 0),
                             paintScene(Shapes, QSize(320, 120), 22, 0)},
                            50),
                  "2023:06:20 10:10:00", Survival::Whole);
    story.picture("/Pictures", "scan.bmp",
                  encodeAs(paintScene(Meadow, QSize(800, 600), 31, 3), "bmp"),
                  "2023:06:20 10:15:00", Survival::Whole);
    story.picture("/Pictures", "map.tif",
                  encodeAs(paintScene(Town, QSize(640, 480), 41, 0), "tiff"), "2023:06:20 10:20:00",
                  Survival::Whole);
    story.picture("/Pictures", "sticker.webp",
                  encodeAs(paintScene(Meadow, QSize(400, 400), 51, 2), "webp"),
                  "2023:06:20 10:25:00", Survival::Whole);

    // What trips a carver: thumbnails that start on a sector boundary, a photo whose own bytes
    // begin sectors with "BM" and 00 00 01 00, RAWs with a TIFF header or a JPEG preview at a
    // sector boundary inside them.
    story.shot({"IMG_0103.JPG", Sunset, 1600, 1200, Camera, 90, false, "2023:06:20 18:40:00", 512});
    story.shot({"IMG_0104.JPG", Meadow, 1280, 960, Camera, 90, false, "2023:06:20 18:45:00", 1024});
    const JpegShot looseSignatures{"IMG_0105.JPG", Town, 1600,  1200,
                                   Camera,         90,   false, "2023:06:20 18:50:00"};
    story.picture(kPictureFolder, looseSignatures.name,
                  withSignaturesInScan(makeJpeg(looseSignatures, seedOf(looseSignatures.name)),
                                       {QByteArray("BM"), QByteArray("\0\0\1\0", 4)}),
                  looseSignatures.taken, Survival::Whole);
    story.raw("IMG_0106.CR3",
              {"preview-0106", Landscape, 1024, 768, Camera, 85, false, "2023:06:20 19:00:00"},
              canonCr3);
    story.raw("P1000107.RW2",
              {"preview-0107", Shapes, 1024, 768, Camera, 85, false, "2023:06:20 19:05:00"},
              panasonicRw2);

    // The archive is deleted and the camera fills the gap it left first: the next picture
    // starts there and goes on after the last file.
    story.step("delete", {"/backup.zip"});
    story.step("reuse-gaps");
    story.shot({"IMG_0013.JPG", Meadow, 1600, 1200, Camera, 92, false, "2023:06:21 16:42:09"},
               Survival::Fragmented);

    // Deleted on the camera.
    for (const char* name : {"IMG_0003.JPG", "IMG_0006.JPG", "IMG_0009.JPG", "IMG_0011.JPG"}) {
        story.step("delete", {std::string(kPictureFolder) + "/" + name});
    }
    story.step("delete", {"/Pictures/logo.png"});
    story.step("delete", {"/Pictures/scan.bmp"});

    // A quick format in another camera, and its first pictures.
    story.step("format", {"NO NAME", "5C6D7E8F"});
    story.step("mkdir", {"/DCIM"});
    story.step("mkdir", {kPictureFolder});
    story.shot({"IMG_0101.JPG", Landscape, 2592, 1944, Camera, 90, false, "2023:08:02 14:20:00"});
    story.shot({"IMG_0102.JPG", Town, 800, 600, Camera, 90, false, "2023:08:02 14:25:31"});
    story.file("", "readme.txt", notes("New card", 5), "2023:08:02 15:00:00", std::nullopt);
    return story.finish();
}

std::vector<StoryStep> readPlan(const std::filesystem::path& planFile) {
    std::ifstream in(planFile);
    if (!in) {
        throw std::runtime_error("cannot read " + planFile.string());
    }
    std::vector<StoryStep> steps;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        StoryStep step;
        std::getline(fields, step.action, '\t');
        for (std::string field; std::getline(fields, field, '\t');) {
            step.arguments.push_back(field);
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace qvx::tools
