/*
 * Builds the disk images and expected results that the wizard tests search. `fixturePicture`
 * renders a 160 x 120 gradient and encodes it. `writeFixtureCard` lays four such pictures out from
 * a start sector, each rounded up to whole sectors with one zero gap sector after it, and
 * zero-fills the rest. It writes the result to `image` and returns the names and sectors each
 * search pass should report. `imagesOnlyDiskList` and `readFileBytes` let tests list only their
 * images and compare saved files.
 */
#include "fixture_card.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <fstream>

#include "disk/disk_list.h"

namespace qvx::test {
namespace {

// Sector size that all offsets and the image length are computed in.
constexpr std::uint64_t kSector = 512;

// Rounds up to whole sectors: 1000 bytes gives (1000 + 511) / 512 = 2, and 1024 bytes gives
// exactly 2.
std::uint64_t sectorsFor(qsizetype bytes) {
    return (static_cast<std::uint64_t>(bytes) + kSector - 1) / kSector;
}

}  // namespace

QByteArray fixturePicture(int hue, const char* format) {
    // Hue steps every 4 columns and wraps at 360, saturation stays in 120..219 and value in
    // 150..249, so neighbouring pixels differ and no run of bytes is flat.
    QImage picture(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(
                x, y, QColor::fromHsv((hue + x / 4) % 360, 120 + y % 100, 150 + (x * y) % 100));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If the format cannot be written, `bytes` stays empty and the caller gets an empty array.
    picture.save(&buffer, format, 90);
    return bytes;
}

FixtureCard writeFixtureCard(const std::filesystem::path& image, std::uint64_t firstSector,
                             std::uint64_t trailingSectors, bool closingHeader) {
    struct Placed {
        const char* name;
        const char* format;
        int hue;
    };
    const Placed pictures[] = {
        {"jpg", "jpg", 0}, {"png", "png", 90}, {"jpg", "jpg", 180}, {"bmp", "bmp", 270}};

    std::vector<KnownPicture> placed;
    std::uint64_t sector = firstSector;
    for (const auto& picture : pictures) {
        KnownPicture known{QString::fromLatin1(picture.name), sector,
                           fixturePicture(picture.hue, picture.format)};
        // The extra sector leaves a zero gap: a 1000-byte picture at sector 4 takes sectors 4 and
        // 5, and the next one starts at 7.
        sector += sectorsFor(known.bytes.size()) + 1;
        placed.push_back(known);
    }
    const std::uint64_t closingSector = sector;
    // The card ends after the BMP's gap sector, plus one sector for the optional header, plus the
    // trailing empty sectors.
    const std::uint64_t sectors = closingSector + (closingHeader ? 1 : 0) + trailingSectors;

    // Zero-filled, so gap, header padding and trailing sectors hold only zeros.
    QByteArray disk(static_cast<qsizetype>(sectors * kSector), '\0');
    for (const auto& known : placed) {
        disk.replace(static_cast<qsizetype>(known.firstSector * kSector), known.bytes.size(),
                     known.bytes);
    }
    if (closingHeader) {
        // Starts with the JPEG start-of-image and APP0 markers, so a search takes it as a new
        // picture that has no end.
        const char closing[] = {'\xFF', '\xD8', '\xFF', '\xE0', 'c', 'u', 't'};
        disk.replace(static_cast<qsizetype>(closingSector * kSector), sizeof closing,
                     QByteArray(closing, sizeof closing));
    }
    std::ofstream(image, std::ios::binary | std::ios::trunc)
        .write(disk.constData(), static_cast<std::streamsize>(disk.size()));

    // Gives names like "VOKA00001.jpg" from prefix, five-digit number and the picture's extension.
    const auto named = [&](const char* prefix, int number, const KnownPicture& known) {
        KnownPicture copy = known;
        copy.name = QString::asprintf("%s%05d.", prefix, number) + known.name;
        return copy;
    };
    FixtureCard card{image, sectors, {}, {}};
    // The General pass lists the first three pictures in disk order; the BMP at `placed[3]` is
    // listed only for the Thorough pass.
    card.general = {named("VOKA", 1, placed[0]), named("VOKA", 2, placed[1]),
                    named("VOKA", 3, placed[2])};
    card.thorough = {named("MEXU", 1, placed[3])};
    return card;
}

WizardSetup::DiskLister imagesOnlyDiskList(const std::filesystem::path& emptySysfs) {
    // An empty "block" folder makes the sysfs scan find no disks, so the lister returns only the
    // given images.
    std::filesystem::create_directories(emptySysfs / "block");
    return [emptySysfs](const std::vector<std::string>& images) {
        DiskListRequest request;
        request.scan.sysfsRoot = emptySysfs;
        request.images = images;
        return listDisks(request);
    };
}

QByteArray readFileBytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    // A file that cannot be opened yields an empty array rather than a failure.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

}  // namespace qvx::test
