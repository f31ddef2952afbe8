#include "wizard/gallery_files.h"

#include <QApplication>
#include <QProgressDialog>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "carving/save_destination.h"
#include "results/copy_name.h"
#include "results/sector_copy.h"
#include "wizard/user_prompts.h"

namespace qvx {
namespace {

std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

}  // namespace

bool GalleryFiles::prepareFolder(QWidget* parent, const SearchedDisk& disk, const QString& folder) {
    if (auto allowed = checkSaveDestination(disk.device, toPath(folder)); !allowed) {
        prompts_.message(parent, QString::fromStdString(allowed.error().message));
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(toPath(folder), error);
    if (error) {
        prompts_.message(parent, QStringLiteral("Cannot create %1: %2")
                                     .arg(folder, QString::fromStdString(error.message())));
        return false;
    }
    return true;
}

void GalleryFiles::open(QWidget* parent, const SearchedDisk& disk, const ThumbnailItem& picture,
                        const QString& workingFolder) {
    if (!prepareFolder(parent, disk, workingFolder)) {
        return;
    }
    const auto copy =
        toPath(workingFolder) / openedCopyName(openCounter_++, picture.name.toStdString());
    if (auto written =
            copySectorsToFile(*disk.source, picture.firstSector, picture.byteLength, copy);
        !written) {
        prompts_.message(parent, QString::fromStdString(written.error().message));
        return;
    }
    prompts_.open(QUrl::fromLocalFile(QString::fromStdString(copy.string())));
}

bool GalleryFiles::save(QWidget* parent, const SearchedDisk& disk,
                        const std::vector<const ThumbnailItem*>& pictures, const QString& folder) {
    if (!prepareFolder(parent, disk, folder)) {
        return false;
    }
    QProgressDialog progress(QStringLiteral("Saving pictures..."), QStringLiteral("Cancel"), 0,
                             static_cast<int>(pictures.size()), parent);
    progress.setWindowModality(Qt::WindowModal);
    int done = 0;
    for (const ThumbnailItem* picture : pictures) {
        if (progress.wasCanceled()) {
            break;
        }
        const auto file = toPath(folder) / picture->name.toStdString();
        if (auto written =
                copySectorsToFile(*disk.source, picture->firstSector, picture->byteLength, file);
            !written) {
            prompts_.message(parent, QString::fromStdString(written.error().message));
            return false;
        }
        progress.setValue(++done);
    }
    return true;
}

}  // namespace qvx
