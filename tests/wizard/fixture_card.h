// A small memory card image with four known pictures on it, and what a search must find there.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "disk/disk_descriptor.h"
#include "wizard/wizard_window.h"

namespace qvx::test {

struct KnownPicture {
    QString name;  // what the gallery calls it
    std::uint64_t firstSector = 0;
    QByteArray bytes;  // the picture's file, byte for byte
};

struct FixtureCard {
    std::filesystem::path image;
    std::uint64_t sectors = 0;
    // General pass then Thorough pass, in gallery order. The Thorough pass finds the BMP that
    // the General table does not know, and not again the pictures the General pass found.
    std::vector<KnownPicture> general;
    std::vector<KnownPicture> thorough;
};

// A 160 x 120 picture in the given hue and format ("jpg", "png", "bmp"), with no flat areas, so
// that no sector of it is all zeros.
QByteArray fixturePicture(int hue, const char* format);

// JPEG, PNG, JPEG, BMP from sector `firstSector` on, a gap sector between them, then
// `trailingSectors` empty sectors. With `closingHeader`, a lone JPEG header follows the BMP
// (before the empty sectors): it ends the pictures before it and starts one of its own that is
// not among the card's pictures.
FixtureCard writeFixtureCard(const std::filesystem::path& image, std::uint64_t firstSector = 4,
                             std::uint64_t trailingSectors = 8, bool closingHeader = false);

// The disk list of a machine without disks, with the given images.
WizardSetup::DiskLister imagesOnlyDiskList(const std::filesystem::path& emptySysfs);

// The picture's bytes as they are in the file `file`.
QByteArray readFileBytes(const std::filesystem::path& file);

}  // namespace qvx::test
