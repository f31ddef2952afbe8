#include "wizard/disk_page_controller.h"

#include <QDir>
#include <QFileInfo>

#include "disk/reader_context.h"
#include "disk/sector_reader.h"
#include "partitions/partition_table_reader.h"
#include "wizard/disk_panel.h"
#include "wizard/partition_notice_gate.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_window.h"

namespace qvx {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

std::optional<DiskPageController::Chosen> DiskPageController::leave() {
    const DiskDescriptor* disk = panel_.chosenDisk();
    if (disk == nullptr) {
        return std::nullopt;
    }
    // A disk that cannot be opened at all would give an empty gallery without a word.
    if (auto readable = SectorReader::probe(disk->DeviceID); !readable) {
        prompts_.message(window_, fromUtf8(readable.error().message));
        return std::nullopt;
    }
    Chosen chosen{*disk, SearchedDisk{disk->DeviceID, setup_.openSource(*disk)},
                  panel_.logFolder().trimmed(), false};
    if (chosen.logFolder.isEmpty()) {
        chosen.logFolder = QDir::tempPath();
        panel_.setLogFolder(chosen.logFolder);
    }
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
