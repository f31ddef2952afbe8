/*
 * Chooses which found files get a preview and keeps the reading off the window's thread. show
 * checks the name's ending, sizes the request from the pane's picture box in device pixels, and
 * starts previewStep on a StepWorker. The step reads at most kPreviewReadLimit bytes of the file,
 * decodes them with PicDataReader and shrinks the result. onEnded takes the step's PreviewEnd,
 * chooses the pane's state from the error, the stop, a null picture or a picture with notes, then
 * emits shown.
 */
#include "wizard/file_preview.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "carving/thumbs/pic_data_reader.h"
#include "results/file_head.h"
#include "wizard/file_preview_pane.h"
#include "wizard/file_system_texts.h"
#include "wizard/ui_text.h"

namespace qvx {
namespace {

using namespace std::string_view_literals;

// Lower case, compared after the last dot.
constexpr std::array kPictureEndings{
    "jpg"sv, "jpeg"sv, "jpe"sv,  "jfif"sv, "thm"sv, "png"sv, "gif"sv, "bmp"sv, "dib"sv,
    "tif"sv, "tiff"sv, "webp"sv, "ico"sv,  "cr2"sv, "crw"sv, "nef"sv, "nrw"sv, "arw"sv,
    "srf"sv, "sr2"sv,  "orf"sv,  "rw2"sv,  "raf"sv, "pef"sv, "dng"sv, "srw"sv, "x3f"sv};

// Only shrinks, never enlarges: a picture already inside `wanted` comes back as decoded. For
// example, 4000x3000 into 360x360 becomes 360x270, keeping the aspect ratio.
QImage fitted(QImage picture, QSize wanted) {
    if (picture.isNull() ||
        (picture.width() <= wanted.width() && picture.height() <= wanted.height())) {
        return picture;
    }
    return picture.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

bool isPictureName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name with no dot or ending in a dot has no ending. "IMG.JPG" gives "jpg" and matches;
    // "a.tar.gz" checks only "gz".
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        return false;
    }
    std::string ending(name.substr(dot + 1));
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kPictureEndings.begin(), kPictureEndings.end(), ending) !=
           kPictureEndings.end();
}

StepWorker::Step<std::monostate, PreviewEnd> previewStep(
    std::shared_ptr<SectorSource> source, std::shared_ptr<const FileSystemSearch> search,
    FoundEntry file, QSize wanted) {
    // Everything is captured by value, so the step owns the source, the search and the file while
    // it runs on the worker, after show has returned.
    return [source = std::move(source), search = std::move(search), file = std::move(file), wanted](
               StepReports<std::monostate>&, std::stop_token stop) {
        // The hold taken here is kept for the whole reading and decoding.
        const auto held = source->hold();
        PreviewEnd end;
        auto head = readFileHead(*source, *search, file, kPreviewReadLimit, stop);
        if (!head) {
            end.error = head.error();
            return end;
        }
        end.cut = head->cut;
        end.gathered = head->gathered;
        end.stopped = head->stopped;
        // A stopped reading returns before decoding, with cut and gathered already copied; onEnded
        // then shows nothing.
        if (end.stopped) {
            return end;
        }
        PicDataReader reader(wanted);
        reader.LoadFromStream(head->bytes);
        if (reader.decoded()) {
            // A picture that does not decode stays null, which onEnded shows as Undecoded.
            end.picture = fitted(reader.GetImage(), wanted);
        }
        return end;
    };
}

FilePreview::FilePreview(FilePreviewPane& pane, QObject* parent)
    : QObject(parent), pane_(pane), worker_(new StepWorker(this)) {}

void FilePreview::show(std::shared_ptr<SectorSource> source,
                       std::shared_ptr<const FileSystemSearch> search, const FoundEntry& file) {
    // A missing source or search, or a name that is not a picture's, clears the pane, which also
    // forgets any reading still running.
    if (!source || !search || !isPictureName(file.name)) {
        clear();
        return;
    }
    const QString name = textOf(file.name);
    // pictureBox is in window pixels, so it is scaled by the device pixel ratio: 180x180 at ratio
    // 2 asks for 360x360, which the pane then draws back at 180.
    const QSize wanted = pane_.pictureBox() * pane_.devicePixelRatioF();
    pane_.showReading(name);
    // The name is captured by value so the caption names the file this reading was started for.
    worker_->start<std::monostate, PreviewEnd>(
        previewStep(std::move(source), std::move(search), file, wanted), {},
        [this, name](PreviewEnd end) { onEnded(name, std::move(end)); });
}

void FilePreview::clear() {
    worker_->forget();
    pane_.showNothing();
}

void FilePreview::stopAndWait() {
    worker_->stopAndWait();
}

void FilePreview::onEnded(const QString& name, PreviewEnd end) {
    // The checks run in a fixed order: error first, then stop, then a null picture. Only a decoded
    // picture gets notes, one line each for cut and gathered, and there may be none.
    if (end.error) {
        pane_.showFailure(FilePreviewPane::Showing::Unreadable, name,
                          textOf(texts::kPreviewUnreadable) + textOf(end.error->message));
    } else if (end.stopped) {
        pane_.showNothing();
    } else if (end.picture.isNull()) {
        pane_.showFailure(FilePreviewPane::Showing::Undecoded, name,
                          textOf(texts::kPreviewUndecoded));
    } else {
        QStringList notes;
        if (end.cut) {
            notes << textOf(texts::kPreviewCut);
        }
        if (end.gathered) {
            notes << textOf(texts::kPreviewGathered);
        }
        pane_.showPicture(end.picture, name, notes.join(QLatin1Char('\n')));
    }
    emit shown();
}

}  // namespace qvx
