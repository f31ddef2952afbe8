// The page of the Advance Search between the partition page and the results: while the scan
// runs, its progress bar, text lines, the "Directories Found" and "Boot Sectors Found" (or
// "MFT Found") counters and "Stop Search"; then the identified file systems ("File System 1 -
// FAT32", ...) and the four rows of the one chosen.
#pragma once

#include <QWidget>

#include "filesystems/found_entry.h"

class QTreeWidget;

namespace qvx {

class FileSearchProgress;

class FoundFileSystemsPanel : public QWidget {
    Q_OBJECT

  public:
    explicit FoundFileSystemsPanel(QWidget* parent = nullptr);

    // A scan starts: the progress at 0, "Stop Search" shown, no file system listed.
    void beginSearch();
    // The scan ended: the progress lines go, the counters stay.
    void endSearch();

    // One item per identified file system, the first chosen and its rows shown.
    void listFileSystems(const std::vector<BootSectorRow>& rows);
    // The chosen file system's number (from 1), 0 when none is.
    int chosenNumber() const;

    QTreeWidget* fileSystems() const { return fileSystems_; }
    QTreeWidget* details() const { return details_; }
    FileSearchProgress* progress() const { return progress_; }

  private:
    void showRows(int number);

    FileSearchProgress* progress_;
    QTreeWidget* fileSystems_;
    QTreeWidget* details_;
    std::vector<BootSectorRow> rows_;
};

}  // namespace qvx
