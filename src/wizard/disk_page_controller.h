// What the disk page does: lists the disks (the machine's and the images the user adds),
// reads the chosen disk's partition table when the user leaves, and decides whether the
// unreadable-partition-table notice acts for this visit.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "disk/disk_descriptor.h"
#include "wizard/gallery_files.h"

class QWidget;

namespace qvx {

class DiskPanel;
class PartitionNoticeGate;
class UserPrompts;
struct WizardSetup;

class DiskPageController : public QObject {
    Q_OBJECT

  public:
    // What the user leaves the disk page with.
    struct Chosen {
        DiskDescriptor disk;
        SearchedDisk searched;
        QString logFolder;
        // The partition table looked damaged, listed nothing or could not be read during
        // this visit: the criteria page opens on the search for lost partitions.
        bool unreadableTableNotice = false;
    };

    // `setup` is the window's, kept up to date with the images the user adds.
    DiskPageController(DiskPanel& panel, WizardSetup& setup, UserPrompts& prompts, QWidget* window);
    ~DiskPageController() override;

    // The disk list, built again ("Refresh List" and the window's opening).
    void build();
    // "Open Disk Image...": the image joins the list and is chosen. A file already listed
    // (under any path that leads to it) is not listed twice: a message names its item, which
    // is chosen.
    void openImage();
    // "Remove Image": the chosen disk image leaves the list.
    void removeImage();
    // Next: the chosen disk, opened; nullopt (after a message when it cannot be read) keeps
    // the user on the page.
    std::optional<Chosen> leave();
    // Back from the criteria page: a new visit, with the notice armed again.
    void enterAgain();

  signals:
    // A disk is chosen (Next may go on), or none.
    void diskChosen(bool chosen);

  private:
    void showDisks(std::vector<DiskDescriptor> disks);
    // The listed disk whose device or image is the file at `path`, or null.
    const DiskDescriptor* listedAs(const std::string& path) const;

    DiskPanel& panel_;
    WizardSetup& setup_;
    UserPrompts& prompts_;
    QWidget* window_;
    // Shared with the sector reader's failure hook, which may outlive a call into the page.
    std::shared_ptr<PartitionNoticeGate> noticeGate_;
};

}  // namespace qvx
