/*
 * Shows the Advance Search results: the search progress with the boot-sector counter on top, and
 * below it the list of identified file systems beside a two-column detail tree. Choosing an entry
 * in the list fills the details from the stored BootSectorRow at the same position. List positions
 * map to numbers counted from 1, so list index 0 is file system 1, and number 0 means none is
 * chosen.
 */
#include "wizard/file_system_found_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "partitions/partition_entry.h"
#include "wizard/file_search_progress.h"
#include "wizard/file_system_texts.h"
#include "wizard/ui_text.h"

namespace qvx {

FoundFileSystemsPanel::FoundFileSystemsPanel(QWidget* parent)
    : QWidget(parent),
      progress_(new FileSearchProgress(true, this)),
      fileSystems_(new QTreeWidget(this)),
      details_(new QTreeWidget(this)) {
    fileSystems_->setHeaderHidden(true);
    fileSystems_->setRootIsDecorated(false);
    fileSystems_->setMinimumWidth(225);
    details_->setHeaderHidden(true);
    details_->setRootIsDecorated(false);
    details_->setColumnCount(2);
    details_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(fileSystems_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A null current item gives number 0, which showRows() treats as nothing to show.
        showRows(item != nullptr ? fileSystems_->indexOfTopLevelItem(item) + 1 : 0);
    });

    auto* views = new QHBoxLayout;
    views->addWidget(fileSystems_, 1);
    views->addWidget(details_, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progress_);
    layout->addLayout(views, 1);
}

void FoundFileSystemsPanel::beginSearch() {
    rows_.clear();
    fileSystems_->clear();
    details_->clear();
    progress_->begin();
}

void FoundFileSystemsPanel::endSearch() {
    progress_->end();
}

void FoundFileSystemsPanel::listFileSystems(const std::vector<BootSectorRow>& rows) {
    // The rows are stored before the items are added, because selecting the first item runs
    // showRows(), which reads rows_.
    rows_ = rows;
    fileSystems_->clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        fileSystems_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{textOf(texts::kFileSystemItem) + QString::number(i + 1) +
                        QStringLiteral(" - ") + textOf(fileSystemName(rows_[i].partType))}));
    }
    // An empty result leaves no current item, so chosenNumber() returns 0.
    if (fileSystems_->topLevelItemCount() > 0) {
        fileSystems_->setCurrentItem(fileSystems_->topLevelItem(0));
    }
}

int FoundFileSystemsPanel::chosenNumber() const {
    QTreeWidgetItem* item = fileSystems_->currentItem();
    return item != nullptr ? fileSystems_->indexOfTopLevelItem(item) + 1 : 0;
}

void FoundFileSystemsPanel::showRows(int number) {
    details_->clear();
    // Rejects 0 and any number past the stored rows, for example 4 when three rows were listed.
    if (number < 1 || static_cast<std::size_t>(number) > rows_.size()) {
        return;
    }
    // Number n maps to rows_[n - 1].
    const BootSectorRow& row = rows_[static_cast<std::size_t>(number) - 1];
    const std::pair<const char*, QString> shown[] = {
        {texts::kFileSystemRow, QString::number(number)},
        {texts::kPartitionTypeFsRow, textOf(fileSystemName(row.partType))},
        {texts::kFileSystemStartRow, QString::number(row.cluster0Start)},
        {texts::kSectorsPerClusterRow, QString::number(row.sectorsPerCluster)},
    };
    for (const auto& [label, value] : shown) {
        details_->addTopLevelItem(new QTreeWidgetItem(QStringList{textOf(label), value}));
    }
}

}  // namespace qvx
