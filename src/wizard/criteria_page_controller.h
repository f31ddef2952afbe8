// What the criteria page does: which sectors the search reads (the whole disk, a range, or a
// partition found in the table or by the lost-partition search), whether the Thorough pass
// follows, the signature tables, and the destination folder.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

#include "carving/signature_table.h"
#include "core/sector_source.h"
#include "disk/disk_descriptor.h"
#include "wizard/range_check.h"

class QWidget;

namespace qvx {

class CriteriaPanel;
class PartitionCriterion;
class UserPrompts;

class CriteriaPageController : public QObject {
    Q_OBJECT

  public:
    // The tables are read from `dataFolder`.
    CriteriaPageController(CriteriaPanel& panel, UserPrompts& prompts, QWidget* window,
                           std::filesystem::path dataFolder);

    // From the disk page, for `disk` read through `source`. With the unreadable-table notice,
    // the page opens on the partition criterion with its search running.
    void enter(const DiskDescriptor& disk, std::shared_ptr<SectorSource> source,
               bool unreadableTableNotice);
    // Next: the range to search, or nullopt after the message that refuses it.
    std::optional<ScanRange> next();
    // Back from the search page: the chosen criterion with its values and guidance line.
    void showAgain();
    // Back to the disk page: a running partition search stops, the partitions are forgotten.
    void leave();
    // "Browse": the destination notice, then the folder chooser (cancelling clears it).
    void browse();

    ScanRange scanRange() const { return scanRange_; }
    QString destination() const;
    // The tables the search reads; each entry of the page loads new ones, so a search still
    // reading the previous ones keeps them.
    std::shared_ptr<const SignatureTable> generalTable() const { return generalTable_; }
    // Null when the Thorough box is not ticked.
    std::shared_ptr<const SignatureTable> thoroughTableIfTicked() const;
    PartitionCriterion* partitions() const { return partitions_; }
    bool searchingPartitions() const;

  signals:
    void statusText(const QString& text);
    // The lost-partition search started or ended: it decides the range Next takes, and Back
    // would leave it behind.
    void partitionSearchChanged(bool searching);

  private:
    void loadSignatureTables();

    CriteriaPanel& panel_;
    UserPrompts& prompts_;
    QWidget* window_;
    std::filesystem::path dataFolder_;
    PartitionCriterion* partitions_;
    ScanRange scanRange_;
    std::shared_ptr<const SignatureTable> generalTable_;
    std::shared_ptr<const SignatureTable> thoroughTable_;
};

}  // namespace qvx
