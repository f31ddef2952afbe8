/*
 * Builds the disk page's widgets and keeps the disk tree in step with a vector of disk
 * descriptors. setDisks stores the vector and makes one item per disk under a single root, and
 * each item carries its disk's Index in a data role. chosenDisk and chooseDisk go between the
 * current item and a descriptor through that number, so the vector and the items are always
 * replaced together. A change of current item refreshes the details list, enables the remove-image
 * button only for a disk image, and emits diskChosen with the descriptor or null.
 */
#include "wizard/disk_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/get_folder_control.h"
#include "wizard/search_mode_buttons.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

// The role under which each disk item keeps its descriptor's Index. Items are matched back to
// disks_ by this number and never by row, because sorting reorders the rows.
constexpr int kDiskNumberRole = Qt::UserRole + 1;

}  // namespace

DiskPanel::DiskPanel(QWidget* parent)
    : QWidget(parent),
      tree_(new QTreeWidget(this)),
      details_(new QTreeWidget(this)),
      refresh_(new QPushButton(QString::fromUtf8(texts::kRefreshList), this)),
      refreshNote_(new QLabel(QString::fromUtf8(texts::kRefreshNote), this)),
      openImage_(new QPushButton(QString::fromUtf8(texts::kOpenDiskImage), this)),
      removeImage_(new QPushButton(QString::fromUtf8(texts::kRemoveDiskImage), this)),
      logFolderLabel_(new QLabel(QString::fromUtf8(texts::kLogFolderLabel), this)),
      logFolder_(new CGetFolderControl(this)),
      modes_(new SearchModeButtons(this)) {
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumWidth(240);
    // root_ is the tree's only top-level item and is never deleted; chosenDisk reads it as no
    // choice.
    root_ = new QTreeWidgetItem(tree_, {QString::fromUtf8(texts::kMyComputer)});
    root_->setExpanded(true);
    // The new item itself is not used: the handler works out the choice again through chosenDisk,
    // which also covers the root and a null item.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentItemChanged(current); });

    details_->setColumnCount(2);
    details_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    details_->setRootIsDecorated(false);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->header()->setStretchLastSection(true);
    // A long device path keeps its file name in view; the whole path is in the row's tooltip.
    details_->setTextElideMode(Qt::ElideMiddle);

    refreshNote_->setWordWrap(true);
    logFolder_->setDialogTitle(QString::fromUtf8(texts::kLogFolderTitle));

    auto* refreshRow = new QHBoxLayout;
    refreshRow->addWidget(refresh_);
    refreshRow->addWidget(refreshNote_, 1);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(logFolderLabel_);
    logRow->addWidget(logFolder_, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(details_, 1);
    right->addLayout(logRow);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(openImage_);
    imageRow->addWidget(removeImage_);
    imageRow->addStretch(1);
    // Disabled at the start because no disk is current yet; setDisks and onCurrentItemChanged keep
    // it in step afterwards.
    removeImage_->setEnabled(false);
    right->addLayout(imageRow);
    right->addWidget(modes_);

    auto* left = new QVBoxLayout;
    left->addWidget(tree_, 1);
    left->addLayout(refreshRow);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretches 2 and 3, so the tree side gets two fifths of the spare width and the details side
    // three fifths.
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
}

void DiskPanel::setDisks(std::vector<DiskDescriptor> disks) {
    disks_ = std::move(disks);
    // Signals stay blocked while the items are deleted and rebuilt, so currentItemChanged never
    // fires for a half-built list, and diskChosen is not emitted from here.
    const QSignalBlocker quiet(tree_);
    // takeChildren detaches the old disk items and qDeleteAll frees them; descriptor pointers
    // taken from the old disks_ are not valid past the move above.
    qDeleteAll(root_->takeChildren());
    for (const auto& disk : disks_) {
        auto* item = new QTreeWidgetItem(root_, {QString::fromStdString(diskLabel(disk))});
        item->setData(0, kDiskNumberRole, QVariant::fromValue<qulonglong>(disk.Index));
    }
    // Sorting by label means that row order says nothing of Index order. For example, Index 0
    // labelled "Z" and Index 1 labelled "A" show as A, then Z.
    root_->sortChildren(0, Qt::AscendingOrder);
    root_->setExpanded(true);
    tree_->setCurrentItem(nullptr);
    showDetails(nullptr);
    // Because signals are blocked, onCurrentItemChanged does not run, so the button is reset here
    // directly.
    removeImage_->setEnabled(false);
}

const DiskDescriptor* DiskPanel::chosenDisk() const {
    const auto* item = tree_->currentItem();
    if (item == nullptr || item == root_) {
        return nullptr;
    }
    // An item whose number matches no descriptor gives null rather than a wrong disk.
    const auto number = item->data(0, kDiskNumberRole).toULongLong();
    for (const auto& disk : disks_) {
        if (disk.Index == number) {
            return &disk;
        }
    }
    return nullptr;
}

// Only the root's direct children are searched. setCurrentItem fires currentItemChanged, so the
// details, the remove button and diskChosen update just as they do on a click.
bool DiskPanel::chooseDisk(std::size_t index) {
    for (int i = 0; i < root_->childCount(); ++i) {
        auto* item = root_->child(i);
        if (item->data(0, kDiskNumberRole).toULongLong() == index) {
            tree_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void DiskPanel::showDetails(const DiskDescriptor* disk) {
    details_->clear();
    if (disk == nullptr) {
        return;
    }
    // detailRows supplies the label and value pairs; each value also becomes its own tooltip
    // because the column may elide its middle.
    for (const auto& row : detailRows(*disk)) {
        auto* item = new QTreeWidgetItem(
            details_, {QString::fromStdString(row.label), QString::fromStdString(row.value)});
        item->setToolTip(1, item->text(1));
    }
    // The names as wide as they need at the font in use, the values get the rest.
    details_->resizeColumnToContents(0);
}

QString DiskPanel::logFolder() const {
    return logFolder_->path();
}

void DiskPanel::setLogFolder(const QString& folder) {
    logFolder_->setPath(folder);
}

void DiskPanel::onCurrentItemChanged(QTreeWidgetItem* /*current*/) {
    const auto* disk = chosenDisk();
    showDetails(disk);
    // Only a disk whose MediaType is kDiskImageMedia can be removed; a physical disk or no choice
    // disables the button.
    removeImage_->setEnabled(disk != nullptr && disk->MediaType == kDiskImageMedia);
    // The pointer is into disks_ and stays valid only until the next setDisks.
    emit diskChosen(disk);
}

}  // namespace qvx
