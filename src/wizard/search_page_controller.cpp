/*
 * Ties the search panel to a step worker that runs the picture search, and to GalleryFiles for
 * opening and saving gallery pictures. start() resets the panel and appends found thumbnails to
 * the gallery in batches. The worker's texts go to the panel, or out through statusText for the
 * status line. onEnded closes the panel's search view, shows the completion notice and emits
 * ended. Saving takes its destination from the criteria controller and is refused while another
 * save runs.
 */
#include "wizard/search_page_controller.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

#include <utility>

#include "controls/thumbs_list_ctrl.h"
#include "wizard/criteria_page_controller.h"
#include "wizard/picture_search_step.h"
#include "wizard/search_panel.h"
#include "wizard/step_worker.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {

SearchPageController::SearchPageController(SearchPanel& panel, CriteriaPageController& criteria,
                                           UserPrompts& prompts, QWidget* window)
    : QObject(window),
      panel_(panel),
      criteria_(criteria),
      prompts_(prompts),
      window_(window),
      worker_(new StepWorker(this)),
      galleryFiles_(new GalleryFiles(prompts, window)) {
    connect(panel_.stopButton(), &QPushButton::clicked, this, &SearchPageController::stop);
    auto* gallery = panel_.gallery();
    connect(gallery, &CThumbsListCtrl::saveRequested, this, &SearchPageController::savePictures);
    connect(gallery, &CThumbsListCtrl::saveAllRequested, this,
            &SearchPageController::saveAllPictures);
    // Every field but the status line lands on the panel. The status line belongs to the window,
    // so it leaves through statusText.
    connect(worker_, &StepWorker::textChanged, this, [this](TextField field, const QString& text) {
        if (field == TextField::StatusLine) {
            emit statusText(text);
        } else {
            panel_.showText(field, text);
        }
    });
    connect(worker_, &StepWorker::progressChanged, &panel_, &SearchPanel::showProgress);
    // One saving at a time: its progress window stays open beside the gallery.
    connect(galleryFiles_, &GalleryFiles::savingChanged, this, [gallery](bool saving) {
        gallery->saveAction()->setEnabled(!saving);
        gallery->saveAllAction()->setEnabled(!saving);
    });
}

SearchPageController::~SearchPageController() {
    // Each stopAndWait blocks the window thread until that worker has returned. The search is
    // stopped before the file copies.
    worker_->stopAndWait();
    galleryFiles_->stopAndWait();
}

void SearchPageController::start(const SearchedDisk& disk, SearchRequest request) {
    // Kept for later opens and saves, which read from this disk after the search has ended.
    disk_ = disk;
    panel_.beginSearch();
    emit statusText(QString::fromUtf8(texts::kSearchRunningStatus));
    // The first callback takes each batch of found thumbnails; the second takes the search's end.
    worker_->start<ThumbnailItem, SearchEnd>(
        pictureSearchStep(std::move(request)),
        [this](std::vector<ThumbnailItem> items) {
            panel_.gallery()->addThumbnails(std::move(items));
        },
        [this](const SearchEnd& end) { onEnded(end); });
}

void SearchPageController::stop() {
    // A click after the search has ended does nothing. The button is disabled so that the stop is
    // asked for only once, and beginSearch enables it again.
    if (!worker_->isRunning()) {
        return;
    }
    panel_.stopButton()->setEnabled(false);
    worker_->requestStop();
}

void SearchPageController::forget() {
    worker_->forget();
}

bool SearchPageController::running() const {
    return worker_->isRunning();
}

void SearchPageController::onEnded(const SearchEnd& end) {
    panel_.endSearch();
    emit statusText(QString::fromUtf8(texts::kSearchDoneStatus));
    prompts_.completionNotice(window_, QString::fromStdString(end.unreadableText));
    emit ended();
}

void SearchPageController::leave() {
    panel_.leave();
}

void SearchPageController::openPicture(int row, const QString& workingFolder) {
    // If picturesAt gives nothing for this row, nothing is opened. Otherwise only the first
    // picture is used.
    auto pictures = GalleryFiles::picturesAt(*panel_.gallery()->thumbnails(), {row});
    if (pictures.empty()) {
        return;
    }
    galleryFiles_->open(disk_, std::move(pictures.front()), workingFolder);
}

// The pictures are taken as values before the destination notice and the folder chooser run
// their event loops, during which a running search goes on adding to the gallery.
void SearchPageController::savePictures(const QList<int>& rows) {
    // A save request while another save runs is dropped, as the disabled gallery actions already
    // suggest.
    if (galleryFiles_->saving()) {
        return;
    }
    auto pictures = GalleryFiles::picturesAt(*panel_.gallery()->thumbnails(), rows);
    // disk_ is copied along with the pictures, so a start() reached during the event loops below
    // does not change what this save reads.
    const SearchedDisk disk = disk_;
    if (pictures.empty()) {
        return;
    }
    // With no destination set, the user is offered the folder chooser. If they leave it empty, the
    // save is dropped below.
    if (criteria_.destination().isEmpty()) {
        criteria_.browse();
    }
    const QString folder = criteria_.destination();
    if (folder.isEmpty()) {
        return;
    }
    galleryFiles_->save(disk, std::move(pictures), folder);
}

void SearchPageController::saveAllPictures() {
    // Every row the gallery holds right now, for example rows 0 to 11 for 12 pictures. Pictures
    // added after this are not included.
    QList<int> rows;
    for (int row = 0; row < panel_.gallery()->thumbnails()->count(); ++row) {
        rows.append(row);
    }
    savePictures(rows);
}

void SearchPageController::openContainingFolder(const QString& logFolder) {
    const QString destination = criteria_.destination();
    const QString folder = destination.isEmpty() ? logFolder : destination;
    if (QFileInfo(folder).isDir()) {
        prompts_.open(QUrl::fromLocalFile(folder));
        return;
    }
    // Nothing saved yet into a destination that is still to be made: say so rather than
    // leave the click without an answer.
    prompts_.message(window_, QStringLiteral("The folder %1 does not exist yet. Found pictures "
                                             "are saved there by Save and Save All.")
                                  .arg(folder));
}

}  // namespace qvx
