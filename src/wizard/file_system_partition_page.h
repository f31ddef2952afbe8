// What the partition page of the file-system searches does: lists the chosen disk's partitions
// (the table's, the one volume of a disk without a table, and what the lost-partition search
// adds), fills the manual entry from the chosen one, and on Next checks the entry and names the
// volume to search.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/sector_source.h"
#include "disk/disk_descriptor.h"
#include "filesystems/volume_range.h"
#include "partitions/partition_entry.h"

class QWidget;

namespace qvx {

class FileSystemPartitionPanel;
class PartitionCriterion;
class UserPrompts;

// The volume a file-system search reads: sectors [firstSector, endSector) holding `fileSystem`.
using FileSystemVolume = VolumeRange;

class FileSystemPartitionPage : public QObject {
    Q_OBJECT

  public:
    FileSystemPartitionPage(FileSystemPartitionPanel& panel, UserPrompts& prompts, QWidget* window);

    // From the disk page: the disk's partitions listed, the first one chosen; the search for
    // lost partitions starts at once when the table lists none.
    void enter(const DiskDescriptor& disk, std::shared_ptr<SectorSource> source,
               std::uint16_t mode);
    // Next: the volume the entry names, with the details rows shown; nullopt after the message
    // that refuses the entry.
    std::optional<FileSystemVolume> next();
    // Back to the disk page: a running partition search stops, the partitions are forgotten.
    void leave();
    bool searchingPartitions() const;
    PartitionCriterion* partitions() const { return partitions_; }

  signals:
    void statusText(const QString& text);
    void partitionSearchChanged(bool searching);

  private:
    FileSystemPartitionPanel& panel_;
    UserPrompts& prompts_;
    QWidget* window_;
    PartitionCriterion* partitions_;
    std::size_t diskNumber_ = 0;
    std::uint16_t mode_ = 1;
};

}  // namespace qvx
