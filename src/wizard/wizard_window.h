// The wizard: one window whose pages are sets of its controls, shown and hidden as the user
// walks from the disk to the criteria to the search and back.
//
//   page 0 (disk)     --Next-->  page 1 (criteria)  --Next-->  page 4 (search, gallery)
//          <--Back--                      <--Back-- (after the search ended)
//
// The window is the frame: the menu, Next and Back, the status line, and which page shows.
// What each page does is its controller's (DiskPageController, CriteriaPageController,
// SearchPageController); the search runs on a worker thread, and the window only shows what
// it reports.
#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/sector_source.h"
#include "disk/disk_descriptor.h"
#include "wizard/gallery_files.h"
#include "wizard/range_check.h"

class QLabel;
class QMenuBar;
class QPushButton;

namespace qvx {

class CriteriaPageController;
class CriteriaPanel;
class DiskPageController;
class DiskPanel;
class FileResultsPage;
class FileResultsPanel;
class FileSystemPartitionPage;
class FileSystemPartitionPanel;
class FoundFileSystemsPage;
class FoundFileSystemsPanel;
class PartitionCriterion;
class SearchPageController;
class SearchPanel;
class UserPrompts;

// What the wizard is given from outside: where disks, tables and the guide come from, and who
// answers its questions. Defaults are the machine's.
struct WizardSetup {
    using DiskLister =
        std::function<Result<std::vector<DiskDescriptor>>(const std::vector<std::string>& images)>;
    using SourceOpener = std::function<std::shared_ptr<SectorSource>(const DiskDescriptor& disk)>;

    std::vector<std::string> images;   // disk images listed as disks of their own
    DiskLister listDisks;              // empty: the machine's disks and the images
    SourceOpener openSource;           // empty: the disk's device through the sector reader
    UserPrompts* prompts = nullptr;    // null: real dialogs and the desktop
    std::filesystem::path dataFolder;  // empty: the executable's folder (tables, guide)
    unsigned decodeThreads = 0;        // 0: one per core
};

class CChildDialogExDemoDlg : public QWidget {
    Q_OBJECT

  public:
    // In the file-system searches page 1 is the partition page and page 3 the results; the
    // Advance Search lists the file systems it identified on page 2.
    enum Page : int {
        DiskPage = 0,
        CriteriaPage = 1,
        FileSystemsPage = 2,
        ResultsPage = 3,
        SearchPage = 4
    };
    static constexpr std::uint16_t kPictureSearch = 3;

    explicit CChildDialogExDemoDlg(WizardSetup setup = {}, QWidget* parent = nullptr);
    ~CChildDialogExDemoDlg() override;

    int wizardPage() const { return page_; }
    std::uint16_t searchMode() const { return searchMode_; }
    ScanRange scanRange() const;
    bool searchRunning() const;
    QString statusLine() const;
    QString logFolder() const { return logFolder_; }

    DiskPanel* diskPanel() const { return diskPanel_; }
    CriteriaPanel* criteriaPanel() const { return criteriaPanel_; }
    PartitionCriterion* partitionCriterion() const;
    SearchPanel* searchPanel() const { return searchPanel_; }
    FileSystemPartitionPanel* fileSystemPartitionPanel() const { return fsPartitionPanel_; }
    FileResultsPanel* fileResultsPanel() const { return fsResultsPanel_; }
    FoundFileSystemsPanel* foundFileSystemsPanel() const { return fsFoundPanel_; }
    qvx::FoundFileSystemsPage* foundFileSystems() const { return fsFound_; }
    qvx::FileResultsPage* fileResults() const { return fsResults_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* helpButton() const { return help_; }
    QPushButton* aboutButton() const { return about_; }
    QMenuBar* menu() const { return menu_; }
    GalleryFiles& galleryFiles();

  public slots:
    void OnNext();
    void OnBack();
    void OnRefreshList();
    void OnOpenDiskImage();
    void OnHelp();
    void OnAboutUs();
    void OnExit();
    void OnOpenContainingFolder();
    void OnOpenPicture(int row);

  signals:
    // The search page's completion notice was shown and closed.
    void searchEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void layOut();
    void connectControls();
    void leaveDiskPage();
    void startSearch(ScanRange range);
    void connectFileSystemPages();
    void nextOnFileSystemPages();
    void backOnFileSystemPages();
    bool fileSystemMode() const { return searchMode_ != kPictureSearch; }
    void setStatusLine(const QString& text);
    std::filesystem::path dataFile(std::string_view name) const;

    WizardSetup setup_;
    std::unique_ptr<UserPrompts> ownPrompts_;
    UserPrompts* prompts_;

    int page_ = DiskPage;
    std::uint16_t searchMode_ = kPictureSearch;
    QString logFolder_;
    SearchedDisk searchedDisk_;
    bool exitConfirmed_ = false;
    QSet<QString> reportedErrors_;

    QMenuBar* menu_;
    DiskPanel* diskPanel_;
    CriteriaPanel* criteriaPanel_;
    SearchPanel* searchPanel_;
    FileSystemPartitionPanel* fsPartitionPanel_;
    FileResultsPanel* fsResultsPanel_;
    FoundFileSystemsPanel* fsFoundPanel_;
    QPushButton* help_;
    QPushButton* about_;
    QPushButton* back_;
    QPushButton* next_;
    QLabel* status_;
    DiskPageController* disk_;
    CriteriaPageController* criteria_;
    SearchPageController* search_;
    FileSystemPartitionPage* fsPartition_;
    qvx::FileResultsPage* fsResults_;
    qvx::FoundFileSystemsPage* fsFound_;
};

}  // namespace qvx
