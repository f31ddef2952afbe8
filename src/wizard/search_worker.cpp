#include "wizard/search_worker.h"

#include <QImage>
#include <QMetaObject>
#include <QTimer>

#include <functional>

#include <optional>
#include <utility>

#include "carving/picture_buffer_reuse.h"
#include "carving/thumbs/thumbnail_pipeline.h"

namespace qvx {

// What the search thread has to say and the window has not yet heard. The search thread adds
// (as the engine's observer and as the pipeline's receiver), the window thread takes; an add
// that finds nothing waiting asks the window thread for one hand-over.
class SearchWorker::Reports final : public EngineObserver {
  public:
    struct Taken {
        std::map<TextField, std::string> texts;
        std::optional<std::pair<int, std::string>> progress;
        std::vector<ThumbnailItem> items;
        bool done = false;
        bool stopped = false;
    };

    explicit Reports(std::function<void()> askForHandOver)
        : askForHandOver_(std::move(askForHandOver)) {}

    void onText(TextField field, std::string_view text) override {
        add([&] { pending_.texts[field] = std::string(text); });
    }
    void onProgress(int percent, std::string_view barText) override {
        add([&] { pending_.progress.emplace(percent, std::string(barText)); });
    }
    void addItem(ThumbnailItem item) {
        add([&] { pending_.items.push_back(std::move(item)); });
    }
    void finish(bool stopped) {
        add([&] {
            pending_.done = true;
            pending_.stopped = stopped;
        });
    }

    // The search has ended: what is left goes over at once, not after the report interval.
    bool done() {
        std::lock_guard lock(mutex_);
        return pending_.done;
    }

    Taken take() {
        std::lock_guard lock(mutex_);
        handOverAsked_ = false;
        return std::exchange(pending_, Taken{});
    }

  private:
    template <typename Change>
    void add(Change change) {
        bool ask = false;
        {
            std::lock_guard lock(mutex_);
            change();
            ask = !std::exchange(handOverAsked_, true);
        }
        if (ask) {
            askForHandOver_();
        }
    }

    std::function<void()> askForHandOver_;
    std::mutex mutex_;
    Taken pending_;
    bool handOverAsked_ = false;
};

namespace {

// What the gallery keeps of a found picture: its name, its thumbnail and where it lies, with
// the length a saved copy gets (the picture's real end). The bytes themselves are let go.
ThumbnailItem galleryItem(ThumbnailedPicture found) {
    ThumbnailItem item;
    item.name = QString::fromStdString(found.picture.name);
    item.thumbnail = found.thumbnail.image.convertToFormat(QImage::Format_RGB888);
    item.firstSector = found.picture.firstSector;
    item.byteLength = found.pictureBytes;
    item.extension = QString::fromStdString(found.picture.extension);
    return item;
}

}  // namespace

SearchWorker::SearchWorker(QObject* parent) : QObject(parent), handOverTimer_(new QTimer(this)) {
    qRegisterMetaType<qvx::TextField>("qvx::TextField");
    qRegisterMetaType<std::vector<qvx::ThumbnailItem>>();
    handOverTimer_->setSingleShot(true);
    connect(handOverTimer_, &QTimer::timeout, this, &SearchWorker::handOver);
}

SearchWorker::~SearchWorker() {
    stopAndWait();
}

void SearchWorker::stopAndWait() {
    requestStop();
    join();
    handOverTimer_->stop();
    reports_.reset();
    running_ = false;
}

void SearchWorker::start(SearchRequest request) {
    stopAndWait();
    // The hand-over is asked for on the window's thread; a worker destroyed meanwhile takes
    // the queued call with it (its destructor waits for the search thread first).
    reports_ = std::make_shared<Reports>([this] {
        QMetaObject::invokeMethod(this, &SearchWorker::scheduleHandOver, Qt::QueuedConnection);
    });
    running_ = true;
    thread_ = std::jthread([reports = reports_, request = std::move(request)](
                               std::stop_token stop) { run(stop, request, *reports); });
}

void SearchWorker::requestStop() {
    thread_.request_stop();
}

void SearchWorker::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SearchWorker::run(std::stop_token stop, const SearchRequest& request, Reports& reports) {
    bool stopped = false;
    try {
        const PictureBufferReuse bufferReuse;  // outlives the pipeline, which frees the buffers
        ThumbnailPipeline::Options options;
        options.workers = request.decodeThreads;
        options.findEnds = true;
        ThumbnailPipeline pipeline(
            [&](ThumbnailedPicture found) { reports.addItem(galleryItem(std::move(found))); },
            options);
        const auto result = runPictureSearch(*request.source, request.range, *request.general,
                                             request.thorough, pipeline, reports, stop);
        pipeline.finish();
        stopped = result.general.stopped || result.thorough.stopped;
    } catch (const std::exception&) {
        // Out of memory while keeping a thumbnail: what was handed over stays; the search
        // ends as if stopped so that the window comes back.
        stopped = true;
    }
    reports.finish(stopped);
}

void SearchWorker::scheduleHandOver() {
    const auto sinceLast = std::chrono::steady_clock::now() - lastHandOver_;
    if (sinceLast >= kReportInterval || (reports_ && reports_->done())) {
        handOver();
    } else if (!handOverTimer_->isActive()) {
        handOverTimer_->start(
            std::chrono::duration_cast<std::chrono::milliseconds>(kReportInterval - sinceLast));
    }
}

void SearchWorker::handOver() {
    handOverTimer_->stop();
    lastHandOver_ = std::chrono::steady_clock::now();
    if (!reports_) {
        return;
    }
    auto taken = reports_->take();
    for (const auto& [field, text] : taken.texts) {
        emit textChanged(field, QString::fromStdString(text));
    }
    if (taken.progress) {
        emit progressChanged(taken.progress->first, QString::fromStdString(taken.progress->second));
    }
    if (!taken.items.empty()) {
        emit picturesFound(std::move(taken.items));
    }
    if (taken.done) {
        join();
        running_ = false;
        emit finished(taken.stopped);
    }
}

}  // namespace qvx
