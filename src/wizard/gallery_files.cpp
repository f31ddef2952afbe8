/*
 * Carries out the gallery's open and save requests. It builds a save plan of picture extents and
 * runs the engine's saveFiles on StepWorker threads. Each open gets a worker of its own, which is
 * scheduled for deletion once its outcome arrives. Saving uses the one saver_ worker, with a
 * non-modal progress dialog fed by its text and progress signals. Both kinds first check the
 * destination folder against the searched device. The destructor stops and waits for every worker
 * child.
 */
#include "wizard/gallery_files.h"

#include <QProgressDialog>
#include <QUrl>

#include <filesystem>
#include <utility>

#include "carving/save_destination.h"
#include "controls/thumbnail_model.h"
#include "results/copy_name.h"
#include "wizard/step_worker.h"
#include "wizard/user_prompts.h"

namespace qvx {
namespace {

constexpr std::size_t kFewPictures = 3;

std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdString());
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The saving step over a plan, as the worker runs it: the plan and the disk are the step's own.
StepWorker::Step<SaveReport, Result<SaveOutcome>> savingStep(std::shared_ptr<SectorSource> source,
                                                             SavePlan plan) {
    return [source = std::move(source), plan = std::move(plan)](StepReports<SaveReport>& reports,
                                                                std::stop_token stop) {
        return saveFiles(*source, plan, reports, reports.observer(), stop);
    };
}

// Where a picture's bytes are: from its first sector on, or piece after piece when it was
// joined from pieces found apart (every piece but the last ends on a sector boundary).
SaveBytes pictureBytes(const ThumbnailItem& item) {
    // Zero or one piece takes the plain first-sector form; only two or more pieces build a list of
    // extents.
    if (item.pieces.size() < 2) {
        return SectorExtent{item.firstSector, item.byteLength};
    }
    FoundFileBytes joined;
    joined.data.size = item.byteLength;
    for (const PicturePiece& piece : item.pieces) {
        // Each piece's sector count rounds up: with 512-byte sectors, a 1000-byte piece counts
        // (1000+511)/512 = 2 sectors. joined.data.size still cuts the total at byteLength.
        joined.data.extents.push_back(
            DataExtent{piece.firstSector, (piece.length + kSectorSize - 1) / kSectorSize, false});
    }
    return joined;
}

}  // namespace

GalleryFiles::GalleryFiles(UserPrompts& prompts, QWidget* window)
    : QObject(window), prompts_(prompts), window_(window), saver_(new StepWorker(this)) {
    connect(saver_, &StepWorker::textChanged, this, [this](TextField field, const QString& text) {
        // Only the progress-label field reaches the dialog. When the dialog has been closed and
        // deleted, the QPointer is null and nothing is set.
        if (progress_ && field == TextField::ProgressLabel) {
            progress_->setLabelText(text);
        }
    });
    connect(saver_, &StepWorker::progressChanged, this, [this](int percent, const QString&) {
        if (progress_) {
            progress_->setValue(percent);  // not modal: handles no events
        }
    });
}

GalleryFiles::~GalleryFiles() {
    // The workers are children and would be deleted by QObject afterwards. Stopping and waiting
    // here first keeps any running step from outlasting this object.
    stopAndWait();
}

std::vector<SaveItem> GalleryFiles::picturesAt(const ThumbnailModel& gallery,
                                               const QList<int>& rows) {
    std::vector<SaveItem> pictures;
    pictures.reserve(static_cast<std::size_t>(rows.size()));
    for (const int row : rows) {
        // Rows outside the model are dropped without notice, so the result can be shorter than
        // rows.
        if (row >= 0 && row < gallery.count()) {
            const ThumbnailItem& item = gallery.item(row);
            pictures.push_back(SaveItem{item.name.toStdString(), pictureBytes(item), {}});
        }
    }
    return pictures;
}

bool GalleryFiles::allowed(const SearchedDisk& disk, const QString& folder) {
    if (auto allowed = checkSaveDestination(disk.device, toPath(folder)); !allowed) {
        prompts_.message(window_, fromUtf8(allowed.error().message));
        return false;
    }
    return true;
}

void GalleryFiles::open(const SearchedDisk& disk, SaveItem picture, const QString& workingFolder) {
    // A refused folder still emits openEnded, so every open() call ends in exactly one openEnded.
    if (!allowed(disk, workingFolder)) {
        emit openEnded();
        return;
    }
    // The counter advances before the copy is written, so a failed copy still uses up its number
    // and numbers are not reused.
    picture.name = openedCopyName(openCounter_++, picture.name);
    SavePlan plan{toPath(workingFolder), {std::move(picture)}};
    // A worker of its own for each copy: opening one picture after another never cuts the
    // first copy short.
    auto* opener = new StepWorker(this);
    opener->start<SaveReport, Result<SaveOutcome>>(
        savingStep(disk.source, std::move(plan)),
        [this, folder = toPath(workingFolder)](std::vector<SaveReport> reports) {
            // Each report in the list is handled on its own: a failed one is told and skipped, and
            // a saved one is handed to the desktop and announced.
            for (const SaveReport& report : reports) {
                if (report.failure) {
                    prompts_.message(window_, fromUtf8(report.failure->message));
                    continue;
                }
                const QString file = QString::fromStdString((folder / report.savedName).string());
                prompts_.open(QUrl::fromLocalFile(file));
                emit opened(file);
            }
        },
        [this, opener](Result<SaveOutcome> outcome) {
            if (!outcome) {
                prompts_.message(window_, fromUtf8(outcome.error().message));
            }
            // deleteLater defers the deletion until control returns to the event loop, out of the
            // call that is running this lambda.
            opener->deleteLater();
            emit openEnded();
        });
}

bool GalleryFiles::save(const SearchedDisk& disk, std::vector<SaveItem> pictures,
                        const QString& folder) {
    // The busy check comes first, so while saver_ runs a second save returns false without looking
    // at the folder.
    if (saver_->isRunning() || !allowed(disk, folder)) {
        return false;
    }
    progress_ = new QProgressDialog(QStringLiteral("Saving pictures..."), QStringLiteral("Cancel"),
                                    0, 100, window_);
    progress_->setWindowModality(Qt::NonModal);
    // Closing deletes the dialog, and progress_ then becomes null, which the signal handlers and
    // onSaved check.
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    // With auto-close and auto-reset off, reaching 100 leaves the dialog up until onSaved closes
    // it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // Cancel is passed to the worker only as a stop request.
    connect(progress_, &QProgressDialog::canceled, saver_, &StepWorker::requestStop);
    // A few pictures are saved before anyone could read a progress window; more than that
    // show it at once rather than after the dialog's usual wait.
    if (pictures.size() > kFewPictures) {
        progress_->show();
    }
    saver_->start<SaveReport, Result<SaveOutcome>>(
        savingStep(disk.source, SavePlan{toPath(folder), std::move(pictures)}), {},
        [this](Result<SaveOutcome> outcome) { onSaved(std::move(outcome)); });
    emit savingChanged(true);
    return true;
}

void GalleryFiles::onSaved(Result<SaveOutcome> outcome) {
    if (progress_) {
        progress_->close();
    }
    if (!outcome) {
        prompts_.message(window_, fromUtf8(outcome.error().message));
    } else if (outcome->saved == outcome->planned) {
        prompts_.inform(window_, fromUtf8(saveSummary(*outcome)));
    } else {
        prompts_.message(window_, fromUtf8(saveSummary(*outcome)));
    }
    emit savingChanged(false);
}

bool GalleryFiles::saving() const {
    return saver_->isRunning();
}

void GalleryFiles::stopAndWait() {
    // The direct children are saver_ and every opener worker that has not yet been deleted.
    for (StepWorker* worker : findChildren<StepWorker*>(Qt::FindDirectChildrenOnly)) {
        worker->stopAndWait();
    }
}

}  // namespace qvx
