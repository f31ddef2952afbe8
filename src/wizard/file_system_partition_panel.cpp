/*
 * Lays out the partition page's widgets: the partition list on top, a form with the type box and
 * the start and end sector fields, and a detail tree at the bottom. The type box holds the three
 * kTypes entries at indexes 0 to 2 and a no-type item at index 3. fileSystem() maps an index back
 * to a type only within that range. showPartition() and clearEntry() set the entry, and
 * startText() and endText() return it trimmed.
 */
#include "wizard/file_system_partition_panel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "wizard/file_system_texts.h"
#include "wizard/partition_panel.h"

namespace qvx {
namespace {

constexpr PartitionFileSystem kTypes[] = {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32,
                                          PartitionFileSystem::Ntfs};
// This is the index of the no-type item, which is added after the kTypes items. It also bounds the
// loops over kTypes.
constexpr int kNoTypeIndex = 3;

QString nameOf(PartitionFileSystem fileSystem) {
    const std::string_view name = fileSystemName(fileSystem);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

FileSystemPartitionPanel::FileSystemPartitionPanel(QWidget* parent)
    : QWidget(parent),
      partitions_(new PartitionPanel(this)),
      type_(new QComboBox(this)),
      start_(new QLineEdit(this)),
      end_(new QLineEdit(this)),
      details_(new QTreeWidget(this)) {
    for (const PartitionFileSystem fileSystem : kTypes) {
        type_->addItem(nameOf(fileSystem));
    }
    type_->addItem(QString::fromUtf8(texts::kNoPartitionType));
    // Starting on no type makes next() refuse the entry until a type is chosen.
    type_->setCurrentIndex(kNoTypeIndex);

    details_->setColumnCount(2);
    details_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    details_->setRootIsDecorated(false);
    details_->setColumnWidth(0, 242);
    details_->header()->setStretchLastSection(true);

    auto* entry = new QFormLayout;
    entry->addRow(QString::fromUtf8(texts::kPartitionTypeLabel), type_);
    entry->addRow(QString::fromUtf8(texts::kStartSectorLabel), start_);
    entry->addRow(QString::fromUtf8(texts::kEndSectorLabel), end_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(partitions_, 3);
    layout->addLayout(entry);
    layout->addWidget(details_, 2);
}

void FileSystemPartitionPanel::showPartition(const PartitionEntry& entry) {
    // A partition whose file system is not in kTypes leaves the previous type selected, while its
    // start and end still replace the fields.
    for (int index = 0; index < kNoTypeIndex; ++index) {
        if (kTypes[index] == entry.fileSystem) {
            type_->setCurrentIndex(index);
        }
    }
    start_->setText(QString::number(entry.startSector));
    end_->setText(QString::number(entry.endSector));
}

void FileSystemPartitionPanel::clearEntry() {
    type_->setCurrentIndex(kNoTypeIndex);
    start_->clear();
    end_->clear();
}

std::optional<PartitionFileSystem> FileSystemPartitionPanel::fileSystem() const {
    const int index = type_->currentIndex();
    // Both -1 (an empty box) and the no-type index give no file system.
    if (index < 0 || index >= kNoTypeIndex) {
        return std::nullopt;
    }
    return kTypes[index];
}

QString FileSystemPartitionPanel::startText() const {
    // Trimming lets blanks around the number pass sectorNumber's digit check.
    return start_->text().trimmed();
}

QString FileSystemPartitionPanel::endText() const {
    return end_->text().trimmed();
}

void FileSystemPartitionPanel::showDetails(const std::vector<std::pair<QString, QString>>& rows) {
    details_->clear();
    for (const auto& [label, value] : rows) {
        // Constructed with the tree as parent, the item becomes a top-level item that clear()
        // later deletes.
        new QTreeWidgetItem(details_, {label, value});
    }
}

}  // namespace qvx
