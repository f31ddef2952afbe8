/*
 * Checks the partition page's manual entry and turns it into the volume that a file-system search
 * reads. A PartitionCriterion lists the disk's partitions in the panel and runs the lost-partition
 * search, and choosing a partition copies its type and sector range into the entry. next()
 * validates the type, both sector numbers and their order, then fills the detail rows. enter() has
 * to come first, because next() reads the disk number and mode that it stores.
 */
#include "wizard/file_system_partition_page.h"

#include <QComboBox>

#include "wizard/file_system_partition_panel.h"
#include "wizard/file_system_texts.h"
#include "wizard/partition_criterion.h"
#include "wizard/partition_panel.h"
#include "wizard/search_mode_buttons.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// A sector number as typed: digits only (blanks around them aside), within 64 bits.
std::optional<std::uint64_t> sectorNumber(const QString& text) {
    // An empty entry counts as not valid rather than as sector 0.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
}

}  // namespace

FileSystemPartitionPage::FileSystemPartitionPage(FileSystemPartitionPanel& panel,
                                                 UserPrompts& prompts, QWidget* window)
    : QObject(window),
      panel_(panel),
      prompts_(prompts),
      window_(window),
      partitions_(new PartitionCriterion(*panel.partitions(), prompts, window)) {
    // An index past the current entries is ignored instead of read.
    connect(panel_.partitions(), &PartitionPanel::partitionChosen, this, [this](std::size_t index) {
        const auto& entries = partitions_->partitions().entries();
        if (index < entries.size()) {
            panel_.showPartition(entries[index]);
        }
    });
    connect(partitions_, &PartitionCriterion::statusText, this,
            &FileSystemPartitionPage::statusText);
    connect(partitions_, &PartitionCriterion::searchingChanged, this,
            &FileSystemPartitionPage::partitionSearchChanged);
}

void FileSystemPartitionPage::enter(const DiskDescriptor& disk,
                                    std::shared_ptr<SectorSource> source, std::uint16_t mode) {
    mode_ = mode;
    diskNumber_ = disk.Index;
    // The entry and the details left from an earlier pass on this page are cleared.
    panel_.clearEntry();
    panel_.showDetails({});
    partitions_->setDisk(std::move(source), disk.Index,
                         {disk.TotalCylinders, disk.TotalHeads, disk.SectorsPerTrack});
    emit statusText(qs(texts::kSelectPartitionStatus));
    partitions_->show();
}

std::optional<FileSystemVolume> FileSystemPartitionPage::next() {
    const auto fileSystem = panel_.fileSystem();
    // The message asks for a partition type in the Advance Search and for a partition to recover
    // in the standard search.
    if (!fileSystem) {
        prompts_.message(window_, qs(mode_ == SearchModeButtons::kAdvanceSearch
                                         ? texts::kSelectPartitionType
                                         : texts::kSelectPartitionToRecover));
        return std::nullopt;
    }
    // Start is checked before end, so when both are invalid only the start message appears.
    const auto start = sectorNumber(panel_.startText());
    if (!start) {
        prompts_.message(window_, qs(texts::kStartSectorNotValid));
        return std::nullopt;
    }
    const auto end = sectorNumber(panel_.endText());
    if (!end) {
        prompts_.message(window_, qs(texts::kEndingSectorNotValid));
        return std::nullopt;
    }
    // An empty or reversed range would search nothing and say nothing.
    if (*end <= *start) {
        prompts_.message(window_, qs(texts::kEndNotAboveStart));
        return std::nullopt;
    }
    // The partition number of the row: the chosen partition when the entry still names it.
    QString number = QStringLiteral("0");
    if (const auto chosen = panel_.partitions()->chosenPartition()) {
        const auto& entries = partitions_->partitions().entries();
        // A typed start that differs from the chosen partition's start leaves the number at 0. For
        // example, choosing a partition at sector 2048 and then typing 4096 shows 0.
        if (*chosen < entries.size() && entries[*chosen].startSector == *start) {
            // Entries are indexed from 0 but shown from 1, so index 1 appears as partition 2.
            number = QString::number(*chosen + 1);
        }
    }
    panel_.showDetails({
        {qs(texts::kDiskNumberRow), QString::number(diskNumber_)},
        {qs(texts::kPartitionNumberRow), number},
        {qs(texts::kPartitionTypeRow), panel_.typeBox()->currentText()},
        {qs(texts::kSearchRangeRow),
         QString::number(*start) + qs(texts::kSearchRangeTo) + QString::number(*end)},
        {qs(texts::kSearchModeRow),
         qs(mode_ == SearchModeButtons::kAdvanceSearch ? texts::kAdvanceSearch
                                                       : texts::kStandardSearch)},
    });
    // The range is half-open: with start 2048 and end 4096, sectors 2048 to 4095 are searched.
    return FileSystemVolume{*fileSystem, *start, *end};
}

void FileSystemPartitionPage::leave() {
    partitions_->reset();
}

bool FileSystemPartitionPage::searchingPartitions() const {
    return partitions_->searching();
}

}  // namespace qvx
