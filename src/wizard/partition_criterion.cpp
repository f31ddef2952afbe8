/*
 * Drives the partition criterion. show() reads the partition table into partitions_ and copies
 * each entry into the panel. startSearch() runs the lost-partition search on a StepWorker, whose
 * found entries come back on the window's thread and are appended to both. Panel items and
 * partitions_ entries are added in the same order, so a panel index from partitionChosen picks the
 * matching entry's sector range. setDisk() must come before show(), because without a source
 * nothing is listed or searched.
 */
#include "wizard/partition_criterion.h"

#include <QPushButton>

#include "partitions/lost_partition_search.h"
#include "partitions/partition_table_reader.h"
#include "partitions/partition_texts.h"
#include "wizard/partition_panel.h"
#include "wizard/step_worker.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

// The lost-partition search as the worker runs it. It works on its own copy of the disk's
// partition list, so the window's list is only ever changed on the window's thread, one whole
// partition at a time.
StepWorker::Step<PartitionEntry, PartitionSearchOutcome> partitionSearchStep(
    std::shared_ptr<SectorSource> source, PartitionSearchRequest request,
    DiskPartitionTable listed) {
    // The lambda owns its copies of the source pointer, request and list, so the search keeps the
    // disk reachable even after setDisk() replaces source_.
    return [source = std::move(source), request, listed = std::move(listed)](
               StepReports<PartitionEntry>& reports, std::stop_token stop) mutable {
        // Each entry the search reports goes to reports.found; the completion callback in
        // startSearch gets them back as vectors.
        return searchLostPartitions(*source, request, listed, reports.observer(), stop,
                                    [&](const PartitionEntry& entry) { reports.found(entry); });
    };
}

}  // namespace

PartitionCriterion::PartitionCriterion(PartitionPanel& panel, UserPrompts& prompts, QWidget* window)
    : QObject(window),
      panel_(panel),
      prompts_(prompts),
      window_(window),
      worker_(new StepWorker(this)) {
    // An index with no matching entry in partitions_ emits nothing.
    connect(&panel_, &PartitionPanel::partitionChosen, this, [this](std::size_t index) {
        if (index < partitions_.count()) {
            const PartitionEntry& entry = partitions_.entries()[index];
            emit rangeChosen(entry.startSector, entry.endSector);
        }
    });
    connect(panel_.searchMoreButton(), &QPushButton::clicked, this,
            &PartitionCriterion::searchMore);
    connect(panel_.stopButton(), &QPushButton::clicked, this, &PartitionCriterion::askToStop);
    // Progress goes straight from the worker to the panel's bar without passing through this
    // class.
    connect(worker_, &StepWorker::progressChanged, &panel_, &PartitionPanel::showProgress);
}

void PartitionCriterion::setDisk(std::shared_ptr<SectorSource> source, std::size_t diskNumber,
                                 const ChsGeometry& reportedGeometry) {
    // Any search or list of the previous disk is dropped before the list and source are replaced.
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
    // The table is read again on each show(), so partitions an earlier search added are replaced
    // by the table's own entries.
    const PartitionTableReading reading = readPartitionTable(*source_);
    partitions_ = reading.table;
    panel_.showDisk(diskNumber_);
    for (const PartitionEntry& entry : partitions_.entries()) {
        panel_.addPartition(entry);
    }
    // This is set before the search can start, because startSearch() refuses while the list is not
    // shown.
    listShown_ = true;
    if (reading.firstPartition) {
        panel_.choosePartition(*reading.firstPartition);
    }
    // A table with no entries, as on a blank disk, goes straight to searching.
    if (partitions_.empty()) {
        startSearch();
    }
}

void PartitionCriterion::startSearch() {
    // Without a disk, before show(), or while a search runs this returns silently, so repeated
    // clicks start only one search.
    if (!source_ || !listShown_ || worker_->isRunning()) {
        return;
    }
    panel_.showSearching(true);
    emit searchingChanged(true);
    // Partitions found that are listed already are not listed twice, and new ones are
    // numbered on from the list.
    worker_->start<PartitionEntry, PartitionSearchOutcome>(
        partitionSearchStep(source_, {geometry_, panel_.deepSearch()}, partitions_),
        [this](std::vector<PartitionEntry> found) {
            // Entries are appended one at a time here, on the window's thread.
            for (const PartitionEntry& entry : found) {
                onPartitionFound(entry);
            }
        },
        [this](const PartitionSearchOutcome&) { endSearch(texts::kSelectPartitionStatus); });
}

void PartitionCriterion::searchMore() {
    // The status text is sent even when startSearch() then declines to start.
    emit statusText(QString::fromUtf8(texts::kPartitionSearchRunningStatus));
    startSearch();
}

void PartitionCriterion::askToStop() {
    if (!worker_->isRunning()) {
        return;
    }
    // The question is a view, so its length is passed explicitly.
    const QString question =
        QString::fromUtf8(kStopPartitionSearchQuestion.data(),
                          static_cast<qsizetype>(kStopPartitionSearchQuestion.size()));
    // The search goes on while the question is open; it may end meanwhile.
    if (!prompts_.ask(window_, question) || !worker_->isRunning()) {
        return;
    }
    // The worker is forgotten rather than waited on, and the end is reported at once with the stop
    // status instead of the completion status.
    worker_->forget();
    endSearch(texts::kSectorsInPartitionStatus);
}

void PartitionCriterion::leave() {
    // This is read before forget(), so the controls and signal are restored only when a search was
    // actually running.
    const bool wasSearching = worker_->isRunning();
    worker_->forget();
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
    // append() returns false for an entry it does not add, so such an entry gets no tree item;
    // back() is the entry as the list stored it.
    if (partitions_.append(entry.fileSystem, entry.startSector, entry.endSector, entry.origin)) {
        panel_.addPartition(partitions_.entries().back());
    }
}

void PartitionCriterion::endSearch(const char* status) {
    panel_.showSearching(false);
    emit searchingChanged(false);
    if (!partitions_.empty()) {
        // Making the first partition current emits rangeChosen through partitionChosen when it
        // changes the current item.
        panel_.choosePartition(0);
    }
    emit statusText(QString::fromUtf8(status));
}

}  // namespace qvx
