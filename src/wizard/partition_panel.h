// The controls of the "Sectors in Partition" criterion: the chosen disk's partition tree,
// "Search More Partitions" with the deep-search box beside it, and while a search runs the
// "Searching Partition :" bar and the STOP button in their place.
#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>

#include "partitions/partition_entry.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qvx {

class CTextProgressCtrl;

class PartitionPanel : public QWidget {
    Q_OBJECT

  public:
    explicit PartitionPanel(QWidget* parent = nullptr);

    // A new tree: the root "Disk " + number and no partition under it.
    void showDisk(std::size_t diskNumber);
    // Appends the partition's item under the root, labelled as the entry says.
    void addPartition(const PartitionEntry& entry);
    int partitionCount() const;
    // Makes the index-th partition's item current, as a click on it does.
    void choosePartition(std::size_t index);
    // The index of the current partition item; nothing when none (or the root) is current.
    std::optional<std::size_t> chosenPartition() const;

    // While a search runs: the bar and STOP instead of "Search More Partitions".
    void showSearching(bool searching);
    void showProgress(int percent, const QString& barText);
    bool deepSearch() const;

    QTreeWidget* tree() const { return tree_; }
    QPushButton* searchMoreButton() const { return searchMore_; }
    QCheckBox* deepSearchBox() const { return deep_; }
    QPushButton* stopButton() const { return stop_; }
    CTextProgressCtrl* progressBar() const { return progress_; }

  signals:
    // A partition's item became current.
    void partitionChosen(std::size_t index);

  private:
    QTreeWidget* tree_;
    QTreeWidgetItem* root_ = nullptr;
    QPushButton* searchMore_;
    QCheckBox* deep_;
    QLabel* searchingLabel_;
    CTextProgressCtrl* progress_;
    QPushButton* stop_;
    QLabel* stopCaption_;
};

}  // namespace qvx
