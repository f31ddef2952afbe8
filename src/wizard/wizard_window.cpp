/*
 * Runs a wizard whose pages are panels stacked in one scroll area and shown or hidden as Next and
 * Back move page_ between the disk, criteria, search, file-system partition, found file systems
 * and results pages. The constructor fills in missing setup values, builds every panel with its
 * controller, wires buttons and controller signals to the slots, and starts on the disk page.
 * OnNext and OnBack branch on page_ and on whether the mode chosen on the disk page is the picture
 * search or a file-system search, and hand each page's work to its controller. Controllers send
 * status text and the start and end of long work back through signals, which turn Next and Back on
 * and off. Closing asks once for confirmation, then calls forget or leave on every part that may
 * still be working.
 */
#include "wizard/wizard_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/thumbs_list_ctrl.h"
#include "disk/disk_list.h"
#include "disk/open_source.h"
#include "disk/reader_context.h"
#include "disk/sector_reader.h"
#include "wizard/app_art.h"
#include "wizard/criteria_page_controller.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_page_controller.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_system_found_page.h"
#include "wizard/file_system_found_panel.h"
#include "wizard/file_system_partition_page.h"
#include "wizard/file_system_partition_panel.h"
#include "wizard/page_style.h"
#include "wizard/partition_criterion.h"
#include "wizard/picture_search_step.h"
#include "wizard/search_mode_buttons.h"
#include "wizard/search_page_controller.h"
#include "wizard/search_panel.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

// Texts are decoded as UTF-8 so that any non-ASCII characters in them survive the conversion.
QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// Returns an owned DesktopPrompts only when the caller gave no prompts object. Otherwise it
// returns null, the window owns nothing and uses the caller's object.
std::unique_ptr<UserPrompts> desktopPromptsUnless(const UserPrompts* given) {
    return given != nullptr ? nullptr : std::make_unique<DesktopPrompts>();
}

// The setup with the machine's defaults where the caller gave nothing.
WizardSetup completed(WizardSetup setup) {
    // An empty std::function means the caller gave no lister, so the system's disk list, with the
    // given images added, is used.
    if (!setup.listDisks) {
        setup.listDisks = [](const std::vector<std::string>& images) {
            return listSystemDisks(images);
        };
    }
    if (!setup.openSource) {
        setup.openSource = [](const DiskDescriptor& disk) -> std::shared_ptr<SectorSource> {
            return openListedDisk(disk);
        };
    }
    // With no data folder given, the executable's folder is used. If that cannot be found, the
    // current working directory is used instead.
    if (setup.dataFolder.empty()) {
        setup.dataFolder = executableFolder().value_or(std::filesystem::current_path());
    }
    return setup;
}

}  // namespace

// Members are initialised in their declaration order, and that order is what makes this list work.
// setup_ is completed first, ownPrompts_ and prompts_ then read setup_.prompts, and each panel
// exists before the controller that takes it by reference. Reordering the fields in the header
// would break this.
CChildDialogExDemoDlg::CChildDialogExDemoDlg(WizardSetup setup, QWidget* parent)
    : QWidget(parent),
      setup_(completed(std::move(setup))),
      ownPrompts_(desktopPromptsUnless(setup_.prompts)),
      prompts_(setup_.prompts != nullptr ? setup_.prompts : ownPrompts_.get()),
      logFolder_(QDir::tempPath()),
      menu_(new QMenuBar(this)),
      diskPanel_(new DiskPanel(this)),
      criteriaPanel_(new CriteriaPanel(this)),
      searchPanel_(new SearchPanel(this)),
      fsPartitionPanel_(new FileSystemPartitionPanel(this)),
      fsResultsPanel_(new FileResultsPanel(this)),
      fsFoundPanel_(new FoundFileSystemsPanel(this)),
      help_(new QPushButton(qs(texts::kHelp), this)),
      about_(new QPushButton(qs(texts::kAboutUs), this)),
      back_(new QPushButton(qs(texts::kBack), this)),
      next_(new QPushButton(qs(texts::kNext), this)),
      status_(new QLabel(this)),
      disk_(new DiskPageController(*diskPanel_, setup_, *prompts_, this)),
      criteria_(new CriteriaPageController(*criteriaPanel_, *prompts_, this, setup_.dataFolder)),
      search_(new SearchPageController(*searchPanel_, *criteria_, *prompts_, this)),
      fsPartition_(new FileSystemPartitionPage(*fsPartitionPanel_, *prompts_, this)),
      fsResults_(new qvx::FileResultsPage(*fsResultsPanel_, *prompts_, this)),
      fsFound_(new qvx::FoundFileSystemsPage(*fsFoundPanel_, *prompts_, this)) {
    layOut();
    connectControls();
    connectFileSystemPages();
    // Every panel was added to the layout, so all but the disk panel are hidden here to leave only
    // the disk page showing.
    fsPartitionPanel_->hide();
    fsResultsPanel_->hide();
    fsFoundPanel_->hide();

    criteriaPanel_->hide();
    searchPanel_->hide();
    // Back is off because the disk page comes first. Next stays off until DiskPageController's
    // diskChosen signal enables it.
    back_->setEnabled(false);
    next_->setEnabled(false);
    // Fills the disk list for the first page.
    disk_->build();
    setStatusLine(qs(texts::kSelectDiskStatus));

    // What the sector reader has to tell the user (a missing legacy library) arrives from any
    // thread; each different message is shown once, on the window's thread.
    ReaderContext::process().errorReport.set(
        [window = QPointer<CChildDialogExDemoDlg>(this)](std::string_view text) {
            // The callback may run on a reader thread. The text is copied into a QString at once,
            // because the string_view need not outlive the call, and the work is queued to the
            // window's thread.
            QMetaObject::invokeMethod(
                window,
                [window,
                 message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))] {
                    // The window is checked again because it may be destroyed before the queued
                    // call runs. reportedErrors_ dedupes by exact text, so the same message sent
                    // from two threads opens one dialog.
                    if (window && !window->reportedErrors_.contains(message)) {
                        window->reportedErrors_.insert(message);
                        window->prompts_->message(window, message);
                    }
                },
                Qt::QueuedConnection);
        });
}

void CChildDialogExDemoDlg::layOut() {
    setWindowTitle(qs(texts::kAppTitle));
    setWindowIcon(applicationIcon());
    usePageBackground(this);

    auto* fileMenu = menu_->addMenu(QStringLiteral("&File"));
    // Ctrl+Q: held by the window too, so it works wherever the focus is on the page.
    addAction(fileMenu->addAction(QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                                  &CChildDialogExDemoDlg::OnExit));
    auto* helpMenu = menu_->addMenu(QStringLiteral("&Help"));
    helpMenu->addAction(qs(texts::kHelp), QKeySequence::HelpContents, this,
                        &CChildDialogExDemoDlg::OnHelp);
    helpMenu->addSeparator();
    helpMenu->addAction(qs(texts::kAboutMenuItem), this, &CChildDialogExDemoDlg::OnAboutUs);

    status_->setWordWrap(true);
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Room for three lines, so a wrapped status of up to three lines does not make the window jump
    // in height.
    status_->setMinimumHeight(3 * status_->fontMetrics().lineSpacing());
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addWidget(about_);
    // The stretch keeps Help and About on the left and pushes Back and Next to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);

    // On a small screen the page scrolls; Back and Next stay outside it, always in view.
    auto* pageArea = new QScrollArea(this);
    auto* pages = new QWidget;
    usePageBackground(pages);
    auto* pageLayout = new QVBoxLayout(pages);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // All six panels share one layout with stretch 1. Qt layouts give hidden widgets no space, so
    // the one visible panel fills the area.
    for (QWidget* panel :
         std::initializer_list<QWidget*>{diskPanel_, criteriaPanel_, searchPanel_,
                                         fsPartitionPanel_, fsResultsPanel_, fsFoundPanel_}) {
        pageLayout->addWidget(panel, 1);
    }
    // The pages widget grows to fill the scroll area. Scroll bars appear only when its minimum
    // size is larger than the area.
    pageArea->setWidgetResizable(true);
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setWidget(pages);
    pageArea->setMinimumHeight(8 * fontMetrics().lineSpacing());

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_);
    layout->addWidget(pageArea, 1);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    // What the pages ask for (the file results page shows its tree, list and preview side by
    // side), within a 1024 x 768 screen less room for the window's frame.
    static constexpr QSize kRoomy(980, 620);
    static constexpr QSize kScreenLessFrame(1000, 720);
    // A size hint of 700x500 grows to 980x620 and stays there. A hint of 1200x650 becomes 1200x650
    // and is then cut to 1000x650.
    resize(sizeHint().expandedTo(kRoomy).boundedTo(kScreenLessFrame));
}

void CChildDialogExDemoDlg::connectControls() {
    connect(next_, &QPushButton::clicked, this, &CChildDialogExDemoDlg::OnNext);
    connect(back_, &QPushButton::clicked, this, &CChildDialogExDemoDlg::OnBack);
    connect(help_, &QPushButton::clicked, this, &CChildDialogExDemoDlg::OnHelp);
    connect(about_, &QPushButton::clicked, this, &CChildDialogExDemoDlg::OnAboutUs);
    connect(diskPanel_->refreshButton(), &QPushButton::clicked, this,
            &CChildDialogExDemoDlg::OnRefreshList);
    connect(diskPanel_->openImageButton(), &QPushButton::clicked, this,
            &CChildDialogExDemoDlg::OnOpenDiskImage);
    connect(diskPanel_->removeImageButton(), &QPushButton::clicked, disk_,
            &DiskPageController::removeImage);
    // diskChosen carries a bool, so choosing a disk or clearing the choice switches Next on or off
    // directly.
    connect(disk_, &DiskPageController::diskChosen, next_, &QPushButton::setEnabled);

    connect(criteria_, &CriteriaPageController::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    // Both buttons stay off while partitions are being searched, so the page cannot change
    // underneath that search.
    connect(criteria_, &CriteriaPageController::partitionSearchChanged, this,
            [this](bool searching) {
                next_->setEnabled(!searching);
                back_->setEnabled(!searching);
            });

    connect(search_, &SearchPageController::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    // Only Back comes on again because the search page is the last page of the picture search.
    connect(search_, &SearchPageController::ended, this, [this] {
        back_->setEnabled(true);
        emit searchEnded();
    });
    connect(searchPanel_->openFolderButton(), &QPushButton::clicked, this,
            &CChildDialogExDemoDlg::OnOpenContainingFolder);
    connect(searchPanel_->gallery(), &CThumbsListCtrl::pictureActivated, this,
            &CChildDialogExDemoDlg::OnOpenPicture);
}

void CChildDialogExDemoDlg::connectFileSystemPages() {
    // The mode is only recorded here. It takes effect when the disk page is left.
    connect(diskPanel_->modeButtons(), &SearchModeButtons::modeChosen, this,
            [this](std::uint16_t mode) { searchMode_ = mode; });
    connect(fsPartition_, &FileSystemPartitionPage::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    connect(fsPartition_, &FileSystemPartitionPage::partitionSearchChanged, this,
            [this](bool searching) {
                next_->setEnabled(!searching);
                back_->setEnabled(!searching);
            });
    connect(fsResults_, &qvx::FileResultsPage::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    connect(fsResults_, &qvx::FileResultsPage::ended, this, [this] {
        back_->setEnabled(true);
        emit searchEnded();
    });
    connect(fsResultsPanel_->openFolderButton(), &QPushButton::clicked, this,
            [this] { fsResults_->openContainingFolder(logFolder_); });
    connect(fsFound_, &qvx::FoundFileSystemsPage::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    connect(fsFound_, &qvx::FoundFileSystemsPage::ended, this, [this] {
        back_->setEnabled(true);
        // Next is enabled only when the found page has something to offer, that is, when found()
        // is not null.
        next_->setEnabled(fsFound_->found() != nullptr);
    });
}

CChildDialogExDemoDlg::~CChildDialogExDemoDlg() {
    // Clears the process-wide error callback so that later reader reports no longer reach this
    // window's lambda.
    ReaderContext::process().errorReport.set({});
}

ScanRange CChildDialogExDemoDlg::scanRange() const {
    return criteria_->scanRange();
}

bool CChildDialogExDemoDlg::searchRunning() const {
    return search_->running();
}

PartitionCriterion* CChildDialogExDemoDlg::partitionCriterion() const {
    return criteria_->partitions();
}

GalleryFiles& CChildDialogExDemoDlg::galleryFiles() {
    return search_->galleryFiles();
}

QString CChildDialogExDemoDlg::statusLine() const {
    return status_->text();
}

void CChildDialogExDemoDlg::setStatusLine(const QString& text) {
    status_->setText(text);
}

// For example, "guide/index.html" becomes the guide's path under the data folder.
std::filesystem::path CChildDialogExDemoDlg::dataFile(std::string_view name) const {
    return setup_.dataFolder / name;
}

void CChildDialogExDemoDlg::OnRefreshList() {
    // The disk panel's buttons act only while the disk page is shown.
    if (page_ == DiskPage) {
        disk_->build();
    }
}

void CChildDialogExDemoDlg::OnOpenDiskImage() {
    if (page_ == DiskPage) {
        disk_->openImage();
    }
}

void CChildDialogExDemoDlg::leaveDiskPage() {
    // leave gives nothing when no usable disk was chosen, and the window then stays on the disk
    // page unchanged.
    auto chosen = disk_->leave();
    if (!chosen) {
        return;
    }
    // The log folder and searched disk are kept for every later page and for opening folders and
    // pictures.
    logFolder_ = chosen->logFolder;
    searchedDisk_ = chosen->searched;
    diskPanel_->hide();
    back_->setEnabled(true);
    // Both kinds of search use CriteriaPage as page 1. In file-system mode that page is the
    // partition panel.
    page_ = CriteriaPage;
    if (fileSystemMode()) {
        fsPartitionPanel_->show();
        // The results page gets this disk's log folder before any search can start.
        fsResults_->setWorkingFolder(logFolder_);
        fsPartition_->enter(chosen->disk, searchedDisk_.source, searchMode_);
        return;
    }
    criteriaPanel_->show();
    criteria_->enter(chosen->disk, searchedDisk_.source, chosen->unreadableTableNotice);
}

void CChildDialogExDemoDlg::OnNext() {
    if (page_ == DiskPage) {
        leaveDiskPage();
        return;
    }
    if (fileSystemMode()) {
        nextOnFileSystemPages();
        return;
    }
    // Next does nothing while a picture search or a partition search is running.
    if (page_ != CriteriaPage || search_->running() || criteria_->searchingPartitions()) {
        return;
    }
    // next yields a range only when the criteria allow a search. Otherwise the page stays as it
    // is.
    if (const auto range = criteria_->next()) {
        startSearch(*range);
    }
}

// Page 1: the volume's search (Standard: the results; Advance: the file systems it finds);
// page 2: the chosen file system read into the results.
void CChildDialogExDemoDlg::nextOnFileSystemPages() {
    // Any running search or partition scan on these pages blocks Next.
    if (fsResults_->running() || fsFound_->running() || fsPartition_->searchingPartitions()) {
        return;
    }
    if (page_ == FileSystemsPage) {
        const int number = fsFound_->chosenNumber();
        // A chosen number of 0 means no file system is selected, so Next does nothing.
        if (number == 0) {
            return;
        }
        // Both buttons stay off until the next page's ended signal turns them back on.
        next_->setEnabled(false);
        back_->setEnabled(false);
        fsFoundPanel_->hide();
        fsResultsPanel_->show();
        page_ = ResultsPage;
        fsResults_->startIdentified(searchedDisk_, fsFound_->found(), number);
        return;
    }
    if (page_ != CriteriaPage) {
        return;
    }
    // An empty result means the partition page refused the choice. It stays shown with the buttons
    // as they were.
    const auto volume = fsPartition_->next();
    if (!volume) {
        return;
    }
    next_->setEnabled(false);
    back_->setEnabled(false);
    fsPartitionPanel_->hide();
    // Advance Search goes through the found file systems page, while Standard goes straight to the
    // results.
    if (searchMode_ == SearchModeButtons::kAdvanceSearch) {
        fsFoundPanel_->show();
        page_ = FileSystemsPage;
        fsFound_->start(searchedDisk_, *volume);
        return;
    }
    fsResultsPanel_->show();
    page_ = ResultsPage;
    fsResults_->start(searchedDisk_, *volume);
}

// The results go back to the page they came from; the file systems to the partition page.
void CChildDialogExDemoDlg::backOnFileSystemPages() {
    if (page_ == ResultsPage) {
        if (fsResults_->running()) {
            return;
        }
        fsResultsPanel_->hide();
        const bool advance = searchMode_ == SearchModeButtons::kAdvanceSearch;
        (advance ? static_cast<QWidget*>(fsFoundPanel_) : fsPartitionPanel_)->show();
        next_->setEnabled(true);
        page_ = advance ? FileSystemsPage : CriteriaPage;
        return;
    }
    if (page_ == FileSystemsPage) {
        if (fsFound_->running()) {
            return;
        }
        fsFoundPanel_->hide();
        fsPartitionPanel_->show();
        next_->setEnabled(true);
        page_ = CriteriaPage;
        return;
    }
}

void CChildDialogExDemoDlg::startSearch(ScanRange range) {
    next_->setEnabled(false);
    back_->setEnabled(false);
    criteriaPanel_->hide();
    searchPanel_->show();
    page_ = SearchPage;

    SearchRequest request;
    request.source = searchedDisk_.source;
    // The scan range's ends are converted into SectorRange's unsigned sector numbers.
    request.range =
        SectorRange{static_cast<std::uint64_t>(range.start), static_cast<std::uint64_t>(range.end)};
    request.general = criteria_->generalTable();
    request.thorough = criteria_->thoroughTableIfTicked();
    request.decodeThreads = setup_.decodeThreads;
    // searchedDisk_ is passed alongside the request, which already carries its source.
    search_->start(searchedDisk_, std::move(request));
}

void CChildDialogExDemoDlg::OnBack() {
    if (page_ == ResultsPage || page_ == FileSystemsPage) {
        backOnFileSystemPages();
        return;
    }
    // In file-system mode the partition page is left and hidden here. Control then falls into the
    // CriteriaPage branch below, which also returns to the disk page.
    if (page_ == CriteriaPage && fileSystemMode()) {
        fsPartition_->leave();
        fsPartitionPanel_->hide();
    }
    if (page_ == SearchPage) {
        // Back is ignored while the picture search runs. The ended signal enables Back only after
        // the search finishes.
        if (search_->running()) {
            return;
        }
        search_->leave();
        searchPanel_->hide();
        criteriaPanel_->show();
        next_->setEnabled(true);
        page_ = CriteriaPage;
        // The criteria page is shown again as it was, rather than entered anew with a disk.
        criteria_->showAgain();
    } else if (page_ == CriteriaPage) {
        criteria_->leave();
        criteriaPanel_->hide();
        diskPanel_->show();
        back_->setEnabled(false);
        page_ = DiskPage;
        // Both the field and the buttons return to the picture search, so the disk page starts
        // afresh in that mode.
        searchMode_ = kPictureSearch;
        diskPanel_->modeButtons()->setMode(kPictureSearch);
        disk_->enterAgain();
        setStatusLine(qs(texts::kSelectDiskStatus));
    }
}

void CChildDialogExDemoDlg::OnHelp() {
    const auto guide = dataFile("guide/index.html");
    // When the guide file is missing, Help does nothing and shows no message.
    if (std::filesystem::exists(guide)) {
        prompts_->open(QUrl::fromLocalFile(QString::fromStdString(guide.string())));
    }
}

void CChildDialogExDemoDlg::OnAboutUs() {
    prompts_->aboutBox(this);
}

void CChildDialogExDemoDlg::OnOpenContainingFolder() {
    search_->openContainingFolder(logFolder_);
}

void CChildDialogExDemoDlg::OnOpenPicture(int row) {
    if (page_ == SearchPage) {
        search_->openPicture(row, logFolder_);
    }
}

void CChildDialogExDemoDlg::OnExit() {
    // Exit asks its own question. A refusal leaves the window open.
    if (!prompts_->ask(this, qs(texts::kExitQuestion))) {
        return;
    }
    // Set before close so that closeEvent does not ask a second time.
    exitConfirmed_ = true;
    close();
}

void CChildDialogExDemoDlg::closeEvent(QCloseEvent* event) {
    // Closing from the title bar asks the close question unless Exit was already confirmed.
    // Ignoring the event keeps the window open.
    if (!exitConfirmed_ && !prompts_->ask(this, qs(texts::kCloseQuestion))) {
        event->ignore();
        return;
    }
    exitConfirmed_ = true;
    // Every page that may still be searching is told to forget, and both partition criteria are
    // left, before the close is accepted.
    search_->forget();
    fsResults_->forget();
    fsFound_->forget();
    criteria_->partitions()->leave();
    fsPartition_->partitions()->leave();
    event->accept();
}

}  // namespace qvx
