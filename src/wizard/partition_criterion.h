// What the "Sectors in Partition" criterion does: lists the chosen disk's partitions (the
// partition table, then what the lost-partition search adds), runs and stops that search, and
// tells the window which sectors the chosen partition holds.
//
// It keeps the state the wizard resets when the user goes Back to the disk page: the flag that
// the list is shown and the disk's partition list.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/sector_source.h"
#include "partitions/chs_geometry.h"
#include "partitions/disk_partition_table.h"

class QWidget;

namespace qvx {

class PartitionPanel;
class StepWorker;
class UserPrompts;

class PartitionCriterion : public QObject {
    Q_OBJECT

  public:
    // `panel` shows the list; `prompts` asks the stop question, over `window`.
    PartitionCriterion(PartitionPanel& panel, UserPrompts& prompts, QWidget* window);

    // The disk whose partitions are listed, set when the user leaves the disk page.
    void setDisk(std::shared_ptr<SectorSource> source, std::size_t diskNumber,
                 const ChsGeometry& reportedGeometry);

    // The criterion was chosen: a new list from the disk's partition table, its first partition
    // chosen. When the table lists no partition the search starts at once.
    void show();
    // Starts the lost-partition search unless it runs already.
    void startSearch();
    // "Search More Partitions".
    void searchMore();
    // STOP: asks whether to stop; on Yes the search stops and the controls come back.
    void askToStop();
    // Another criterion was chosen: a running search stops, the list is no longer shown.
    void leave();
    // Back to the disk page: as leave(), and the disk's partitions are forgotten.
    void reset();

    // The partition-list flag: set while the partition list is shown.
    bool listShown() const { return listShown_; }
    bool searching() const;
    const DiskPartitionTable& partitions() const { return partitions_; }

  signals:
    void statusText(const QString& text);
    // The sectors of the chosen partition: start and the first sector after it.
    void rangeChosen(std::uint64_t start, std::uint64_t end);
    // A search started, or it ended or was stopped.
    void searchingChanged(bool searching);

  private:
    void onPartitionFound(const PartitionEntry& entry);
    void endSearch(const char* status);

    PartitionPanel& panel_;
    UserPrompts& prompts_;
    QWidget* window_;
    StepWorker* worker_;
    std::shared_ptr<SectorSource> source_;
    std::size_t diskNumber_ = 0;
    ChsGeometry geometry_;
    DiskPartitionTable partitions_;
    bool listShown_ = false;
};

}  // namespace qvx
