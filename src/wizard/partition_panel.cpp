/*
 * Lays out a one-column tree beside a grid whose rows switch between the idle search controls and
 * the progress bar with STOP. The tree's root is the disk, and its children are the partitions in
 * the order they were added. A child's position under the root is the index that partitionChosen
 * reports and choosePartition takes, so callers must add partitions in the same order as their own
 * list.
 */
#include "wizard/partition_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/text_progress_ctrl.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

PartitionPanel::PartitionPanel(QWidget* parent)
    : QWidget(parent),
      tree_(new QTreeWidget(this)),
      searchMore_(new QPushButton(qs(texts::kSearchMorePartitions), this)),
      deep_(new QCheckBox(qs(texts::kDeepPartitionSearch), this)),
      searchingLabel_(new QLabel(qs(texts::kSearchingPartition), this)),
      progress_(new CTextProgressCtrl(this)),
      stop_(new QPushButton(qs(texts::kStopPartitionSearch), this)),
      stopCaption_(new QLabel(qs(texts::kStopSearchingPartitions), this)) {
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumWidth(240);
    // This fires for any change of the current item, including the root or no item; only partition
    // children pass chosenPartition().
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        if (const auto index = chosenPartition()) {
            emit partitionChosen(*index);
        }
    });

    deep_->setToolTip(qs(texts::kDeepPartitionSearchTip));
    progress_->setRange(0, 100);
    progress_->setMinimumHeight(22);

    auto* controls = new QGridLayout;
    controls->addWidget(searchMore_, 0, 0);
    controls->addWidget(deep_, 0, 1);
    controls->addWidget(searchingLabel_, 1, 0);
    controls->addWidget(progress_, 1, 1);
    controls->addWidget(stop_, 2, 0);
    controls->addWidget(stopCaption_, 2, 1);
    // Column 1 takes the spare width, and the empty row 3 takes the spare height, keeping the
    // controls at the top.
    controls->setColumnStretch(1, 1);
    controls->setRowStretch(3, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_, 2);
    layout->addLayout(controls, 3);
    showSearching(false);
}

void PartitionPanel::showDisk(std::size_t diskNumber) {
    // The signal is blocked so that clearing the old items emits no partitionChosen for an index
    // of the previous disk.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    root_ = new QTreeWidgetItem(tree_, {qs(texts::kDiskRootPrefix) + QString::number(diskNumber)});
    root_->setExpanded(true);
}

void PartitionPanel::addPartition(const PartitionEntry& entry) {
    // Before the first showDisk() there is no root, so the entry is dropped.
    if (root_ == nullptr) {
        return;
    }
    new QTreeWidgetItem(root_, {QString::fromStdString(entry.label)});
    root_->setExpanded(true);
}

int PartitionPanel::partitionCount() const {
    return root_ != nullptr ? root_->childCount() : 0;
}

void PartitionPanel::choosePartition(std::size_t index) {
    // An index out of range is ignored; for example, choosePartition(0) on an empty list does
    // nothing.
    if (root_ != nullptr && index < static_cast<std::size_t>(root_->childCount())) {
        tree_->setCurrentItem(root_->child(static_cast<int>(index)));
    }
}

std::optional<std::size_t> PartitionPanel::chosenPartition() const {
    QTreeWidgetItem* item = tree_->currentItem();
    // The parent check excludes the root itself, whose parent is null.
    if (item == nullptr || root_ == nullptr || item->parent() != root_) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(root_->indexOfChild(item));
}

void PartitionPanel::showSearching(bool searching) {
    searchMore_->setVisible(!searching);
    deep_->setVisible(!searching);
    searchingLabel_->setVisible(searching);
    progress_->setVisible(searching);
    stop_->setVisible(searching);
    stopCaption_->setVisible(searching);
    // Entering the search state clears the bar, so a new search does not begin with the previous
    // one's text and percentage.
    if (searching) {
        progress_->setText(QString());
        progress_->setPos(0);
    }
}

void PartitionPanel::showProgress(int percent, const QString& barText) {
    progress_->setText(barText);
    progress_->setPos(percent);
}

bool PartitionPanel::deepSearch() const {
    return deep_->isChecked();
}

}  // namespace qvx
