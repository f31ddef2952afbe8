// The disk page: the disk tree, the chosen disk's details, the refresh button, the log folder
// and the buttons that add a disk image to the list and take one off it.
#pragma once

#include <QWidget>

#include <vector>

#include "disk/disk_descriptor.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qvx {

class CGetFolderControl;
class SearchModeButtons;

class DiskPanel : public QWidget {
    Q_OBJECT

  public:
    explicit DiskPanel(QWidget* parent = nullptr);

    // Replaces the disk items under "My Computer" (sorted by label) and forgets the choice.
    void setDisks(std::vector<DiskDescriptor> disks);
    const std::vector<DiskDescriptor>& disks() const { return disks_; }
    // The disk whose item is current, or null (nothing, or the root, is chosen).
    const DiskDescriptor* chosenDisk() const;
    // Makes the item of disk `index` current, as a click on it does. False when not listed.
    bool chooseDisk(std::size_t index);

    // Fills the details list with the disk's fourteen rows; null empties it.
    void showDetails(const DiskDescriptor* disk);

    QString logFolder() const;
    void setLogFolder(const QString& folder);

    QTreeWidget* diskTree() const { return tree_; }
    QTreeWidget* detailsList() const { return details_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* openImageButton() const { return openImage_; }
    // Enabled while a disk image is chosen.
    QPushButton* removeImageButton() const { return removeImage_; }
    CGetFolderControl* logFolderControl() const { return logFolder_; }
    SearchModeButtons* modeButtons() const { return modes_; }

  signals:
    // The current item changed: a disk (chosen non-null) or nothing.
    void diskChosen(const qvx::DiskDescriptor* chosen);

  private:
    void onCurrentItemChanged(QTreeWidgetItem* current);

    QTreeWidget* tree_;
    QTreeWidgetItem* root_;
    QTreeWidget* details_;
    QPushButton* refresh_;
    QLabel* refreshNote_;
    QPushButton* openImage_;
    QPushButton* removeImage_;
    QLabel* logFolderLabel_;
    CGetFolderControl* logFolder_;
    SearchModeButtons* modes_;
    std::vector<DiskDescriptor> disks_;
};

}  // namespace qvx
