// The partition page of the file-system searches: the chosen disk's partition tree (with the
// lost-partition search and its STOP), the manual entry of a volume ("Partition Type :",
// "Start Sector :", "End Sector  :") that choosing a partition fills, and the details of the
// search about to run.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "partitions/partition_entry.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace qvx {

class PartitionPanel;

class FileSystemPartitionPanel : public QWidget {
    Q_OBJECT

  public:
    explicit FileSystemPartitionPanel(QWidget* parent = nullptr);

    // Fills the manual entry with a partition's type and sectors (its first sector and the
    // first sector after it, as the criteria page shows a partition).
    void showPartition(const PartitionEntry& entry);
    // Empties the manual entry: no type, no sectors.
    void clearEntry();

    // The type chosen in the box; nothing for the choice that names no file system.
    std::optional<PartitionFileSystem> fileSystem() const;
    QString startText() const;
    QString endText() const;

    // The disk-details rows (label, value).
    void showDetails(const std::vector<std::pair<QString, QString>>& rows);

    PartitionPanel* partitions() const { return partitions_; }
    QComboBox* typeBox() const { return type_; }
    QLineEdit* startBox() const { return start_; }
    QLineEdit* endBox() const { return end_; }
    QTreeWidget* detailsList() const { return details_; }

  private:
    PartitionPanel* partitions_;
    QComboBox* type_;
    QLineEdit* start_;
    QLineEdit* end_;
    QTreeWidget* details_;
};

}  // namespace qvx
