/*
 * Runs the Advance Search scan on a StepWorker that this object owns, and routes the worker's
 * reports. Status-line text goes out through statusText, while the other text fields and
 * percentages go to the panel's progress widget. start() drops the previous result before
 * scanning, and onEnded() keeps what was identified and lists it, or reports why nothing is
 * listed. ended fires in both cases.
 */
#include "wizard/file_system_found_page.h"

#include <QPushButton>

#include <utility>

#include "wizard/file_search_progress.h"
#include "wizard/file_system_found_panel.h"
#include "wizard/file_system_texts.h"
#include "wizard/step_worker.h"
#include "wizard/ui_text.h"
#include "wizard/user_prompts.h"

namespace qvx {

FoundFileSystemsPage::FoundFileSystemsPage(FoundFileSystemsPanel& panel, UserPrompts& prompts,
                                           QWidget* window)
    : QObject(window),
      panel_(panel),
      prompts_(prompts),
      window_(window),
      worker_(new StepWorker(this)) {
    connect(panel_.progress()->stopButton(), &QPushButton::clicked, this,
            &FoundFileSystemsPage::stop);
    connect(worker_, &StepWorker::textChanged, this, [this](TextField field, const QString& text) {
        if (field == TextField::StatusLine) {
            emit statusText(text);
        } else {
            panel_.progress()->showText(field, text);
        }
    });
    connect(worker_, &StepWorker::progressChanged, panel_.progress(),
            &FileSearchProgress::showProgress);
}

// Stops the scan and waits for it before the members that its callbacks use are destroyed.
FoundFileSystemsPage::~FoundFileSystemsPage() {
    worker_->stopAndWait();
}

void FoundFileSystemsPage::start(const SearchedDisk& disk, FileSystemVolume volume) {
    // Clearing the previous result first makes chosenNumber() return 0 while the scan runs.
    found_.reset();
    panel_.beginSearch();
    emit statusText(textOf(texts::kFileSearchRunningStatus));
    worker_->start<std::monostate, AdvanceSearchEnd>(
        advanceSearchStep(disk.source, volume), {},
        [this](AdvanceSearchEnd end) { onEnded(std::move(end)); });
}

void FoundFileSystemsPage::stop() {
    if (!worker_->isRunning()) {
        return;
    }
    // Disabling the button prevents repeated stop requests. begin() on the next search enables it
    // again.
    panel_.progress()->stopButton()->setEnabled(false);
    worker_->requestStop();
}

void FoundFileSystemsPage::forget() {
    worker_->forget();
}

bool FoundFileSystemsPage::running() const {
    return worker_->isRunning();
}

int FoundFileSystemsPage::chosenNumber() const {
    // Returns 0 whenever the last scan identified nothing, whatever the tree shows.
    return found_ ? panel_.chosenNumber() : 0;
}

void FoundFileSystemsPage::onEnded(AdvanceSearchEnd end) {
    // The progress lines are hidden before either outcome is shown.
    panel_.endSearch();
    found_ = std::move(end.found);
    if (!found_) {
        const std::string why = end.error ? end.error->message : std::string();
        emit statusText(textOf(why));
        // Nothing identified is said by the status line; a failure to read, by a message too.
        if (why != fat::kNoFileSystemIdentified) {
            prompts_.message(window_, textOf(why));
        }
        emit ended();
        return;
    }
    // The panel selects the first entry itself, so after a non-empty list chosenNumber() returns
    // 1.
    panel_.listFileSystems(found_->rows);
    emit statusText(textOf(texts::kRecoverOrBackStatus));
    emit ended();
}

}  // namespace qvx
