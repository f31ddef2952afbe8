#include "wizard/wizard_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/thumbs_list_ctrl.h"
#include "disk/disk_list.h"
#include "disk/reader_context.h"
#include "disk/sector_reader.h"
#include "partitions/partition_table_reader.h"
#include "partitions/partition_texts.h"
#include "wizard/app_art.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/page_style.h"
#include "wizard/partition_criterion.h"
#include "wizard/partition_notice_gate.h"
#include "wizard/partition_panel.h"
#include "wizard/picture_search_step.h"
#include "wizard/search_panel.h"
#include "wizard/step_worker.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

std::unique_ptr<UserPrompts> desktopPromptsUnless(const UserPrompts* given) {
    return given != nullptr ? nullptr : std::make_unique<DesktopPrompts>();
}

}  // namespace

CChildDialogExDemoDlg::CChildDialogExDemoDlg(WizardSetup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      ownPrompts_(desktopPromptsUnless(setup_.prompts)),
      prompts_(setup_.prompts != nullptr ? setup_.prompts : ownPrompts_.get()),
      noticeGate_(std::make_shared<PartitionNoticeGate>()),
      menu_(new QMenuBar(this)),
      diskPanel_(new DiskPanel(this)),
      criteriaPanel_(new CriteriaPanel(this)),
      searchPanel_(new SearchPanel(this)),
      partitions_(new PartitionCriterion(*criteriaPanel_->partitionPanel(), *prompts_, this)),
      help_(new QPushButton(qs(texts::kHelp), this)),
      about_(new QPushButton(qs(texts::kAboutUs), this)),
      back_(new QPushButton(qs(texts::kBack), this)),
      next_(new QPushButton(qs(texts::kNext), this)),
      status_(new QLabel(this)),
      worker_(new StepWorker(this)),
      galleryFiles_(new GalleryFiles(*prompts_, this)) {
    if (!setup_.listDisks) {
        setup_.listDisks = [](const std::vector<std::string>& images) {
            return listSystemDisks(images);
        };
    }
    if (!setup_.openSource) {
        setup_.openSource = [](const DiskDescriptor& disk) -> std::shared_ptr<SectorSource> {
            static const SectorReader reader;
            return std::make_shared<DeviceSectorSource>(reader, disk.DeviceID, disk.TotalSectors);
        };
    }
    if (setup_.dataFolder.empty()) {
        setup_.dataFolder = executableFolder().value_or(std::filesystem::current_path());
    }

    layOut();
    connectControls();

    criteriaPanel_->hide();
    searchPanel_->hide();
    back_->setEnabled(false);
    next_->setEnabled(false);
    logFolder_ = QDir::tempPath();
    diskPanel_->setLogFolder(logFolder_);
    buildDiskPage();
    setStatusLine(qs(texts::kSelectDiskStatus));

    // What the sector reader has to tell the user (a missing legacy library) arrives from any
    // thread; each different message is shown once, on the window's thread.
    ReaderContext::process().errorReport.set(
        [window = QPointer<CChildDialogExDemoDlg>(this)](std::string_view text) {
            QMetaObject::invokeMethod(
                window,
                [window,
                 message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))] {
                    if (window && !window->reportedErrors_.contains(message)) {
                        window->reportedErrors_.insert(message);
                        window->prompts_->message(window, message);
                    }
                },
                Qt::QueuedConnection);
        });
    // A run the sector reader could not read while the user is on the disk page counts as a
    // partition table that cannot be read.
    ReaderContext::process().unreadablePartitionTableNotice.set(
        [gate = noticeGate_](const UnreadableRun&) { gate->offer(); });
}

void CChildDialogExDemoDlg::layOut() {
    setWindowTitle(qs(texts::kAppTitle));
    setWindowIcon(applicationIcon());
    usePageBackground(this);

    auto* fileMenu = menu_->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(QStringLiteral("E&xit"), this, &CChildDialogExDemoDlg::OnExit);
    auto* helpMenu = menu_->addMenu(QStringLiteral("&Help"));
    helpMenu->addAction(qs(texts::kHelp), QKeySequence::HelpContents, this,
                        &CChildDialogExDemoDlg::OnHelp);
    helpMenu->addSeparator();
    helpMenu->addAction(qs(texts::kAboutMenuItem), this, &CChildDialogExDemoDlg::OnAboutUs);

    status_->setWordWrap(true);
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_->setMinimumHeight(3 * status_->fontMetrics().lineSpacing());
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help_);
    buttons->addWidget(about_);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu_);
    layout->addWidget(diskPanel_, 1);
    layout->addWidget(criteriaPanel_, 1);
    layout->addWidget(searchPanel_, 1);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    setMinimumSize(860, 620);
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
    connect(diskPanel_, &DiskPanel::diskChosen, this, [this](const DiskDescriptor* disk) {
        next_->setEnabled(disk != nullptr);
        // The sector reader's floppy rule looks at the chosen item's label.
        ReaderContext::process().selectedDiskLabel.set(disk != nullptr ? diskLabel(*disk) : "");
    });
    connect(criteriaPanel_, &CriteriaPanel::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    connect(criteriaPanel_, &CriteriaPanel::browseRequested, this,
            &CChildDialogExDemoDlg::OnBrowse);
    connect(criteriaPanel_, &CriteriaPanel::criterionChosen, this,
            [this](CriteriaPanel::Criterion criterion) {
                if (criterion == CriteriaPanel::Criterion::SectorsInPartition) {
                    partitions_->show();
                } else {
                    partitions_->leave();
                }
            });
    connect(partitions_, &PartitionCriterion::statusText, this,
            &CChildDialogExDemoDlg::setStatusLine);
    connect(partitions_, &PartitionCriterion::rangeChosen, criteriaPanel_,
            &CriteriaPanel::setReadOnlyRange);
    // The search decides the range Next takes, and Back would leave it behind.
    connect(partitions_, &PartitionCriterion::searchingChanged, this, [this](bool searching) {
        next_->setEnabled(!searching);
        back_->setEnabled(!searching);
    });
    connect(searchPanel_->stopButton(), &QPushButton::clicked, this,
            &CChildDialogExDemoDlg::OnStopSearch);
    connect(searchPanel_->openFolderButton(), &QPushButton::clicked, this,
            &CChildDialogExDemoDlg::OnOpenContainingFolder);
    auto* gallery = searchPanel_->gallery();
    connect(gallery, &CThumbsListCtrl::pictureActivated, this,
            &CChildDialogExDemoDlg::OnOpenPicture);
    connect(gallery, &CThumbsListCtrl::saveRequested, this, &CChildDialogExDemoDlg::OnSavePictures);
    connect(gallery, &CThumbsListCtrl::saveAllRequested, this,
            &CChildDialogExDemoDlg::OnSaveAllPictures);

    connect(worker_, &StepWorker::textChanged, this, [this](TextField field, const QString& text) {
        if (field == TextField::StatusLine) {
            setStatusLine(text);
        } else {
            searchPanel_->showText(field, text);
        }
    });
    connect(worker_, &StepWorker::progressChanged, searchPanel_, &SearchPanel::showProgress);
    // One saving at a time: its progress window stays open beside the gallery.
    connect(galleryFiles_, &GalleryFiles::savingChanged, this, [gallery](bool saving) {
        gallery->saveAction()->setEnabled(!saving);
        gallery->saveAllAction()->setEnabled(!saving);
    });
}

CChildDialogExDemoDlg::~CChildDialogExDemoDlg() {
    ReaderContext::process().errorReport.set({});
    ReaderContext::process().unreadablePartitionTableNotice.set({});
    worker_->stopAndWait();
    galleryFiles_->stopAndWait();
}

bool CChildDialogExDemoDlg::searchRunning() const {
    return worker_->isRunning();
}

QString CChildDialogExDemoDlg::statusLine() const {
    return status_->text();
}

void CChildDialogExDemoDlg::setStatusLine(const QString& text) {
    status_->setText(text);
}

std::filesystem::path CChildDialogExDemoDlg::dataFile(std::string_view name) const {
    return setup_.dataFolder / name;
}

void CChildDialogExDemoDlg::buildDiskPage() {
    page_ = DiskPage;
    auto disks = setup_.listDisks(setup_.images);
    if (!disks && !setup_.images.empty()) {
        // An image that cannot be listed must not hide the machine's own disks.
        prompts_->message(this, QString::fromStdString(disks.error().message));
        setup_.images.clear();
        disks = setup_.listDisks(setup_.images);
    }
    if (!disks) {
        prompts_->message(this, QString::fromStdString(disks.error().message));
        showDisks({});
    } else {
        showDisks(std::move(*disks));
    }
}

void CChildDialogExDemoDlg::showDisks(std::vector<DiskDescriptor> disks) {
    // The legacy sector road finds a disk's number by its device path.
    ReaderContext::process().physicalDriveNames.assign(disks);
    diskPanel_->setDisks(std::move(disks));
    next_->setEnabled(false);
}

void CChildDialogExDemoDlg::OnRefreshList() {
    if (page_ != DiskPage) {
        return;
    }
    buildDiskPage();
}

void CChildDialogExDemoDlg::OnOpenDiskImage() {
    if (page_ != DiskPage) {
        return;
    }
    const QString image = prompts_->chooseDiskImage(this);
    if (image.isEmpty()) {
        return;
    }
    const std::string path = QFileInfo(image).absoluteFilePath().toStdString();
    auto images = setup_.images;
    images.push_back(path);
    auto disks = setup_.listDisks(images);
    if (!disks) {
        prompts_->message(this, QString::fromStdString(disks.error().message));
        return;
    }
    setup_.images = std::move(images);
    std::optional<std::size_t> added;
    for (const auto& disk : *disks) {
        if (disk.DeviceID == path) {
            added = disk.Index;
        }
    }
    showDisks(std::move(*disks));
    if (added) {
        diskPanel_->chooseDisk(*added);
    }
}

bool CChildDialogExDemoDlg::loadSignatureTables() {
    // New tables each time: a search that was forgotten may still read the ones it was given.
    auto general = std::make_shared<SignatureTable>();
    auto thorough = std::make_shared<SignatureTable>();
    bool loaded = true;
    for (auto [file, table] : {std::pair{kGeneralTableFile, general.get()},
                               std::pair{kThoroughTableFile, thorough.get()}}) {
        if (auto status = loadSignatureTable(dataFile(file), *table); !status) {
            prompts_->message(this, QString::fromStdString(status.error().message));
            loaded = false;
        }
    }
    generalTable_ = std::move(general);
    thoroughTable_ = std::move(thorough);
    return loaded;
}

void CChildDialogExDemoDlg::leaveDiskPage() {
    const DiskDescriptor* disk = diskPanel_->chosenDisk();
    if (disk == nullptr) {
        return;
    }
    // A disk that cannot be opened at all would give an empty gallery without a word.
    if (auto readable = SectorReader::probe(disk->DeviceID); !readable) {
        prompts_->message(this, QString::fromStdString(readable.error().message));
        return;
    }
    logFolder_ = diskPanel_->logFolder().trimmed();
    if (logFolder_.isEmpty()) {
        logFolder_ = QDir::tempPath();
        diskPanel_->setLogFolder(logFolder_);
    }
    searchedDisk_ = SearchedDisk{disk->DeviceID, setup_.openSource(*disk)};

    // Still on the disk page: a table that looks damaged or lists no partition brings the
    // notice, as does a run the sector reader could not read meanwhile.
    const PartitionTableReading reading = readPartitionTable(*searchedDisk_.source);
    if (reading.corrupted || !reading.partitionFound()) {
        noticeGate_->offer();
    }
    noticeGate_->leaveDiskPage();
    partitions_->setDisk(searchedDisk_.source, disk->Index,
                         {disk->TotalCylinders, disk->TotalHeads, disk->SectorsPerTrack});

    diskPanel_->hide();
    back_->setEnabled(true);
    criteriaPanel_->show();
    criteriaPanel_->enter(static_cast<std::int64_t>(disk->TotalSectors));
    loadSignatureTables();
    page_ = CriteriaPage;
    if (noticeGate_->takeAction()) {
        showUnreadableTableNotice();
    }
}

// The notice's search is shown where its partitions can be chosen: the partition criterion.
void CChildDialogExDemoDlg::showUnreadableTableNotice() {
    criteriaPanel_->choose(CriteriaPanel::Criterion::SectorsInPartition);
    partitions_->startSearch();
    setStatusLine(QString::fromUtf8(kCorruptedTableStatus.data(),
                                    static_cast<qsizetype>(kCorruptedTableStatus.size())));
}

void CChildDialogExDemoDlg::OnNext() {
    if (page_ == DiskPage) {
        leaveDiskPage();
        return;
    }
    if (page_ != CriteriaPage || worker_->isRunning() || partitions_->searching()) {
        return;
    }
    if (const auto checked = criteriaPanel_->readRange()) {
        if (const auto* refusal = std::get_if<std::string_view>(&*checked)) {
            prompts_->message(
                this, QString::fromUtf8(refusal->data(), static_cast<qsizetype>(refusal->size())));
            return;
        }
        scanRange_ = std::get<ScanRange>(*checked);
    }
    if (scanRange_.end <= scanRange_.start) {
        prompts_->message(this, qs(texts::kEndNotAboveStart));
        return;
    }
    startSearch(scanRange_);
}

void CChildDialogExDemoDlg::startSearch(ScanRange range) {
    next_->setEnabled(false);
    back_->setEnabled(false);
    criteriaPanel_->hide();
    searchPanel_->show();
    searchPanel_->beginSearch();
    page_ = SearchPage;
    setStatusLine(qs(texts::kSearchRunningStatus));

    SearchRequest request;
    request.source = searchedDisk_.source;
    request.range =
        SectorRange{static_cast<std::uint64_t>(range.start), static_cast<std::uint64_t>(range.end)};
    request.general = generalTable_;
    request.thorough = criteriaPanel_->thorough() ? thoroughTable_ : nullptr;
    request.decodeThreads = setup_.decodeThreads;
    worker_->start<ThumbnailItem, SearchEnd>(
        pictureSearchStep(std::move(request)),
        [this](std::vector<ThumbnailItem> items) {
            searchPanel_->gallery()->addThumbnails(std::move(items));
        },
        [this](const SearchEnd& end) { onSearchFinished(end); });
}

void CChildDialogExDemoDlg::OnStopSearch() {
    if (!worker_->isRunning()) {
        return;
    }
    searchPanel_->stopButton()->setEnabled(false);
    worker_->requestStop();
}

void CChildDialogExDemoDlg::onSearchFinished(const SearchEnd& end) {
    searchPanel_->endSearch();
    back_->setEnabled(true);
    setStatusLine(qs(texts::kSearchDoneStatus));
    prompts_->completionNotice(this, QString::fromStdString(end.unreadableText));
    emit searchEnded();
}

void CChildDialogExDemoDlg::OnBack() {
    if (page_ == SearchPage) {
        if (worker_->isRunning()) {
            return;
        }
        searchPanel_->leave();
        searchPanel_->hide();
        criteriaPanel_->show();
        next_->setEnabled(true);
        page_ = CriteriaPage;
        criteriaPanel_->showAgain();
    } else if (page_ == CriteriaPage) {
        partitions_->reset();
        noticeGate_->enterDiskPage();
        criteriaPanel_->hide();
        diskPanel_->show();
        diskPanel_->showDetails(diskPanel_->chosenDisk());
        next_->setEnabled(diskPanel_->chosenDisk() != nullptr);
        back_->setEnabled(false);
        page_ = DiskPage;
        searchMode_ = kPictureSearch;
        setStatusLine(qs(texts::kSelectDiskStatus));
    }
}

void CChildDialogExDemoDlg::OnBrowse() {
    prompts_->destinationNotice(this);
    const QString folder = prompts_->chooseFolder(this, qs(texts::kDestinationBrowserTitle),
                                                  criteriaPanel_->destination());
    criteriaPanel_->setDestination(folder);
}

void CChildDialogExDemoDlg::OnHelp() {
    const auto guide = dataFile("guide/index.html");
    if (std::filesystem::exists(guide)) {
        prompts_->open(QUrl::fromLocalFile(QString::fromStdString(guide.string())));
    }
}

void CChildDialogExDemoDlg::OnAboutUs() {
    prompts_->aboutBox(this);
}

void CChildDialogExDemoDlg::OnOpenContainingFolder() {
    const QString destination = criteriaPanel_->destination().trimmed();
    const QString folder = destination.isEmpty() ? logFolder_ : destination;
    if (QFileInfo(folder).isDir()) {
        prompts_->open(QUrl::fromLocalFile(folder));
    }
}

void CChildDialogExDemoDlg::OnOpenPicture(int row) {
    auto pictures = GalleryFiles::picturesAt(*searchPanel_->gallery()->thumbnails(), {row});
    if (page_ != SearchPage || pictures.empty()) {
        return;
    }
    galleryFiles_->open(searchedDisk_, std::move(pictures.front()), logFolder_);
}

// The pictures are taken as values before the destination notice and the folder chooser run
// their event loops, during which a running search goes on adding to the gallery.
void CChildDialogExDemoDlg::savePictures(const QList<int>& rows) {
    if (page_ != SearchPage || galleryFiles_->saving()) {
        return;
    }
    auto pictures = GalleryFiles::picturesAt(*searchPanel_->gallery()->thumbnails(), rows);
    const SearchedDisk disk = searchedDisk_;
    if (pictures.empty()) {
        return;
    }
    if (criteriaPanel_->destination().trimmed().isEmpty()) {
        OnBrowse();
    }
    const QString folder = criteriaPanel_->destination().trimmed();
    if (folder.isEmpty()) {
        return;
    }
    galleryFiles_->save(disk, std::move(pictures), folder);
}

void CChildDialogExDemoDlg::OnSavePictures(const QList<int>& rows) {
    savePictures(rows);
}

void CChildDialogExDemoDlg::OnSaveAllPictures() {
    QList<int> rows;
    for (int row = 0; row < searchPanel_->gallery()->thumbnails()->count(); ++row) {
        rows.append(row);
    }
    savePictures(rows);
}

void CChildDialogExDemoDlg::OnExit() {
    if (!prompts_->ask(this, qs(texts::kExitQuestion))) {
        return;
    }
    exitConfirmed_ = true;
    close();
}

void CChildDialogExDemoDlg::closeEvent(QCloseEvent* event) {
    if (!exitConfirmed_ && !prompts_->ask(this, qs(texts::kCloseQuestion))) {
        event->ignore();
        return;
    }
    exitConfirmed_ = true;
    worker_->forget();
    partitions_->leave();
    event->accept();
}

}  // namespace qvx
