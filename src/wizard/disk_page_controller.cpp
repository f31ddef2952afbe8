#include "wizard/disk_page_controller.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "disk/reader_context.h"
#include "disk/sector_reader.h"
#include "partitions/partition_table_reader.h"
#include "wizard/disk_panel.h"
#include "wizard/folder_path.h"
#include "wizard/partition_notice_gate.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"
#include "wizard/wizard_window.h"

namespace qvx {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Two paths to one file: the same spelling, or links and other spellings of it.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

DiskPageController::DiskPageController(DiskPanel& panel, WizardSetup& setup, UserPrompts& prompts,
                                       QWidget* window)
    : QObject(window),
      panel_(panel),
      setup_(setup),
      prompts_(prompts),
      window_(window),
      noticeGate_(std::make_shared<PartitionNoticeGate>()) {
    connect(&panel_, &DiskPanel::diskChosen, this, [this](const DiskDescriptor* disk) {
        // The sector reader's floppy rule looks at the chosen item's label.
        ReaderContext::process().selectedDiskLabel.set(disk != nullptr ? diskLabel(*disk) : "");
        emit diskChosen(disk != nullptr);
    });
    panel_.setLogFolder(QDir::tempPath());
    // A run the sector reader could not read while the user is on the disk page counts as a
    // partition table that cannot be read.
    ReaderContext::process().unreadablePartitionTableNotice.set(
        [gate = noticeGate_](const UnreadableRun&) { gate->offer(); });
}

DiskPageController::~DiskPageController() {
    ReaderContext::process().unreadablePartitionTableNotice.set({});
}

void DiskPageController::build() {
    auto disks = setup_.listDisks(setup_.images);
    if (!disks && !setup_.images.empty()) {
        // An image that cannot be listed must not hide the machine's own disks.
        prompts_.message(window_, fromUtf8(disks.error().message));
        setup_.images.clear();
        disks = setup_.listDisks(setup_.images);
    }
    if (!disks) {
        prompts_.message(window_, fromUtf8(disks.error().message));
        showDisks({});
    } else {
        showDisks(std::move(*disks));
    }
}

void DiskPageController::showDisks(std::vector<DiskDescriptor> disks) {
    // The legacy sector road finds a disk's number by its device path.
    ReaderContext::process().physicalDriveNames.assign(disks);
    panel_.setDisks(std::move(disks));
    emit diskChosen(false);
}

void DiskPageController::openImage() {
    const QString image = prompts_.chooseDiskImage(window_);
    if (image.isEmpty()) {
        return;
    }
    const std::string path = QFileInfo(image).absoluteFilePath().toStdString();
    if (const DiskDescriptor* listed = listedAs(path)) {
        prompts_.message(window_, QString::fromUtf8(texts::kImageAlreadyListed)
                                      .arg(fromUtf8(path), fromUtf8(diskLabel(*listed))));
        panel_.chooseDisk(listed->Index);
        return;
    }
    auto images = setup_.images;
    images.push_back(path);
    auto disks = setup_.listDisks(images);
    if (!disks) {
        prompts_.message(window_, fromUtf8(disks.error().message));
        return;
    }
    setup_.images = std::move(images);
    std::optional<std::size_t> added;
    for (const auto& disk : *disks) {
        if (disk.DeviceID == path) {
            added = disk.Index;
        }
    }
    showDisks(std::move(*disks));
    if (added) {
        panel_.chooseDisk(*added);
    }
}

const DiskDescriptor* DiskPageController::listedAs(const std::string& path) const {
    for (const DiskDescriptor& disk : panel_.disks()) {
        if (sameFile(disk.DeviceID, path)) {
            return &disk;
        }
    }
    return nullptr;
}

void DiskPageController::removeImage() {
    const DiskDescriptor* disk = panel_.chosenDisk();
    if (disk == nullptr || disk->MediaType != kDiskImageMedia) {
        return;
    }
    const std::string removed = disk->DeviceID;
    auto images = setup_.images;
    std::erase_if(images, [&](const std::string& image) { return sameFile(image, removed); });
    auto disks = setup_.listDisks(images);
    if (!disks) {
        prompts_.message(window_, fromUtf8(disks.error().message));
        return;
    }
    setup_.images = std::move(images);
    showDisks(std::move(*disks));
}

std::optional<DiskPageController::Chosen> DiskPageController::leave() {
    const DiskDescriptor* disk = panel_.chosenDisk();
    if (disk == nullptr) {
        return std::nullopt;
    }
    // A disk that cannot be opened at all would give an empty gallery without a word; an
    // empty image would give a criteria page without a sector to choose.
    if (auto readable = SectorReader::probe(disk->DeviceID); !readable) {
        prompts_.message(window_, fromUtf8(readable.error().message));
        return std::nullopt;
    }
    if (disk->TotalSectors == 0) {
        prompts_.message(window_,
                         QString::fromUtf8(texts::kImageEmpty).arg(fromUtf8(disk->DeviceID)));
        return std::nullopt;
    }
    Chosen chosen{*disk, SearchedDisk{disk->DeviceID, setup_.openSource(*disk)},
                  absoluteFolder(panel_.logFolder()), false};
    if (chosen.logFolder.isEmpty()) {
        chosen.logFolder = QDir::tempPath();
    }
    panel_.setLogFolder(chosen.logFolder);
    // Still on the disk page: a table that looks damaged or lists no partition brings the
    // notice, as does a run the sector reader could not read meanwhile.
    const PartitionTableReading reading = readPartitionTable(*chosen.searched.source);
    if (reading.corrupted || !reading.partitionFound()) {
        noticeGate_->offer();
    }
    noticeGate_->leaveDiskPage();
    chosen.unreadableTableNotice = noticeGate_->takeAction();
    return chosen;
}

void DiskPageController::enterAgain() {
    noticeGate_->enterDiskPage();
    panel_.showDetails(panel_.chosenDisk());
    emit diskChosen(panel_.chosenDisk() != nullptr);
}

}  // namespace qvx
