#include "wizard/partition_criterion.h"

#include <QPushButton>

#include "partitions/partition_table_reader.h"
#include "partitions/partition_texts.h"
#include "wizard/partition_panel.h"
#include "wizard/partition_search_worker.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {

PartitionCriterion::PartitionCriterion(PartitionPanel& panel, UserPrompts& prompts, QWidget* window)
    : QObject(window),
      panel_(panel),
      prompts_(prompts),
      window_(window),
      worker_(new PartitionSearchWorker(this)) {
    connect(&panel_, &PartitionPanel::partitionChosen, this, [this](std::size_t index) {
        if (index < partitions_.count()) {
            const PartitionEntry& entry = partitions_.entries()[index];
            emit rangeChosen(entry.startSector, entry.endSector);
        }
    });
    connect(panel_.searchMoreButton(), &QPushButton::clicked, this,
            &PartitionCriterion::searchMore);
    connect(panel_.stopButton(), &QPushButton::clicked, this, &PartitionCriterion::askToStop);
    connect(worker_, &PartitionSearchWorker::partitionFound, this,
            &PartitionCriterion::onPartitionFound);
    connect(worker_, &PartitionSearchWorker::progressChanged, &panel_,
            &PartitionPanel::showProgress);
    connect(worker_, &PartitionSearchWorker::finished, this,
            [this] { endSearch(texts::kSelectPartitionStatus); });
}

void PartitionCriterion::setDisk(std::shared_ptr<SectorSource> source, std::size_t diskNumber,
                                 const ChsGeometry& reportedGeometry) {
    leave();
    partitions_.clear();
    source_ = std::move(source);
    diskNumber_ = diskNumber;
    geometry_ = reportedGeometry;
}

bool PartitionCriterion::searching() const {
    return worker_->isRunning();
}

void PartitionCriterion::show() {
    leave();
    if (!source_) {
        return;
    }
    const PartitionTableReading reading = readPartitionTable(*source_);
    partitions_ = reading.table;
    panel_.showDisk(diskNumber_);
    for (const PartitionEntry& entry : partitions_.entries()) {
        panel_.addPartition(entry);
    }
    listShown_ = true;
    if (reading.firstPartition) {
        panel_.choosePartition(*reading.firstPartition);
    }
    if (partitions_.empty()) {
        startSearch();
    }
}

void PartitionCriterion::startSearch() {
    if (!source_ || !listShown_ || worker_->isRunning()) {
        return;
    }
    panel_.showSearching(true);
    emit searchingChanged(true);
    worker_->start({source_, {geometry_, panel_.deepSearch()}, partitions_});
}

void PartitionCriterion::searchMore() {
    emit statusText(QString::fromUtf8(texts::kPartitionSearchRunningStatus));
    startSearch();
}

void PartitionCriterion::askToStop() {
    if (!worker_->isRunning()) {
        return;
    }
    const QString question =
        QString::fromUtf8(kStopPartitionSearchQuestion.data(),
                          static_cast<qsizetype>(kStopPartitionSearchQuestion.size()));
    // The search goes on while the question is open; it may end meanwhile.
    if (!prompts_.ask(window_, question) || !worker_->isRunning()) {
        return;
    }
    worker_->stop();
    endSearch(texts::kSectorsInPartitionStatus);
}

void PartitionCriterion::leave() {
    const bool wasSearching = worker_->isRunning();
    worker_->stop();
    listShown_ = false;
    if (wasSearching) {
        panel_.showSearching(false);
        emit searchingChanged(false);
    }
}

void PartitionCriterion::reset() {
    leave();
    partitions_.clear();
}

void PartitionCriterion::onPartitionFound(const PartitionEntry& entry) {
    if (partitions_.append(entry.fileSystem, entry.startSector, entry.endSector, entry.origin)) {
        panel_.addPartition(partitions_.entries().back());
    }
}

void PartitionCriterion::endSearch(const char* status) {
    panel_.showSearching(false);
    emit searchingChanged(false);
    if (!partitions_.empty()) {
        panel_.choosePartition(0);
    }
    emit statusText(QString::fromUtf8(status));
}

}  // namespace qvx
